// Tables compiled from their statements: the name lists, the messages of bad
// lists, stacking pairs, nested definitions, `query`, and the listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listing_fixture.h"
#include "yol/include/template_table.h"

namespace {
using testing_support::ListingTest;

// Each test defines a table from source text and then reads the compiled lists, the log and the
// parse state. The helper flattens one name list into a string, so a whole list, including its
// order and groups, is checked with a single comparison.
class TableCompile : public ListingTest {
 protected:
  // A list as "name name (group:name) ...", in order.
  std::string names(Object* t, int32_t which) {
    const TableNameList& list = table_data(t)->lists[which];
    std::string out;
    // The raw entries form a ring and the table holds only the last one, so the first entry is the
    // one after it. An empty list has no last entry, and the walk then ends at once with an empty
    // string.
    const RawNameEntry* e = list.raw_last ? list.raw_last->next : nullptr;
    // The count has to end this loop: in a ring, next leads back to the first entry and never
    // becomes null.
    for (int32_t i = 0; e && i < list.raw_count; ++i, e = e->next) {
      if (!out.empty()) out += " ";
      // The group stands before the name. The statement "COLUMN a (b c) d.e;" therefore reads "a
      // b:b b:c d.e", where the first member of the group carries its own name as the group.
      out += e->second ? text(e->second) + ":" + text(e->name) : text(e->name);
    }
    return out;
  }
};

TEST_F(TableCompile, ListStatements) {
  struct Case {
    const char* text;
    int32_t list;  // index in TableData::lists
    const char* names;
    const char* logged = nullptr;
    bool failed = false;
  };
  // A second COLUMN statement replaces the first, and a range may count down, as x3-x1 does. A
  // range that cannot be formed keeps its first name and fails the parse. Quoted titles get
  // made-up names whose number runs on across HEADER and FOOTER, so 'Report' is 1 and 'End' is 2.
  // DEFINE may leave out the kind for a name that a list already holds, like d, but not for e,
  // which no list names.
  const Case cases[] = {
      {"COLUMN a b; COLUMN c;", 0, "c"},
      {"COLUMN x1-x3;", 0, "x1 x2 x3"},
      {"COLUMN x3-x1 y;", 0, "x3 x2 x1 y"},
      {"COLUMN x1-y3;", 0, "x1", "x1-y3 is not a valid range of names", true},
      {"COLUMN x1-x999999999;", 0, "x1", "x1-x999999999 is not a valid range of names", true},
      {"COLUMN x0-x32767;", 0, "x0", "x0-x32767 is not a valid range of names", true},
      {"COLUMN a; HEADER a b;", 2, "b", "A is used as another kind already; it is not added to the HEADER list."},
      {"COLUMN a (b c) d.e;", 0, "a b:b b:c d.e"},
      {"ROW r1; CELL c1;", 4, "c1"},
      {"HEADER 'Report' h2; FOOTER 'End';", 2, "^def^ttl^1^ h2"},
      {"HEADER 'Report' h2; FOOTER 'End';", 3, "^def^ttl^2^"},
      {"COLUMN a 'b';", 0, "a", "A quoted string cannot stand in the COLUMN list.", true},
      {"ROW _LABEL_;", 1, "", "_LABEL_ is not a name; it cannot stand in the ROW list.", true},
      {"DEFINE COLUMN c / NOLIST; END; DEFINE COLUMN d; END;", 0, "d"},
      {"DEF COLUMN c; END; DEF HEADER h; END;", 2, "h"},
      {"COLUMN d; DEFINE d; END; DEFINE e; END;", 0, "d", "name e", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The log is emptied for each row, so a message left by an earlier row cannot satisfy the
    // search below.
    log_.clear();
    ParseControl control{};
    Object* t = define("table", c.text, &control);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(names(t, c.list), c.names);
    // A message does not imply failure: the row that uses a as both COLUMN and HEADER logs its
    // text, drops a from the second list and still leaves the parse state unfailed.
    if (c.logged) {
      EXPECT_NE(log_.find(c.logged), std::string::npos) << log_;
    }
    // The comparison works both ways, so a row without the failed mark also proves that its
    // statements were accepted.
    EXPECT_EQ(control.state == parse_state::failed, c.failed) << log_;
  }
}

TEST_F(TableCompile, StackingPairsStayInTheirStatement) {
  Object* t = define("table", "COLUMN (a b)*(c d)(e f);");
  ASSERT_NE(t, nullptr);
  // List 5 holds the stacking pairs. Only the first name of each group takes part: with a leading
  // the first group, c and e are both paired with a, while b, d and f give no pair.
  EXPECT_EQ(names(t, 5), "c:a e:a");
  // The source has no star before (e f), yet the group belongs to the open stack, so the listing
  // writes the star out.
  EXPECT_EQ(body(t), "column (a b) * (c d) * (e f);");
  // A later statement neither carries the open stack on nor keeps old pairs.
  Object* later = define("table", "COLUMN (a b)*(c d); COLUMN (e f) (g h);");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(names(later, 5), "");
}

TEST_F(TableCompile, QueryAnswersTheListOfAName) {
  Object* t = define("table", "COLUMN a; ROW r; HEADER h; FOOTER f; CELL c;");
  ASSERT_NE(t, nullptr);
  // The answer is a number that tells which list holds the name. "R" is found although the source
  // declares r, so the case of letters does not matter, and z, which is in no list, gives 0.
  for (const auto& [name, list] : {std::pair{"a", 376}, {"R", 1371}, {"h", 267}, {"f", 595}, {"c", 597}, {"z", 0}}) {
    // The first item carries the name in and the second brings the answer back. It starts at -1 so
    // that the 0 expected for z must really have been written.
    AttributeItem items[2] = {item_of(0, ty::handle), item_i32(0, -1)};
    items[0].v.ptr = handle(name);
    ASSERT_EQ(send(t, sel::query, std::span(items)), 0);
    EXPECT_EQ(items[1].v.i32, list) << name;
  }
  AttributeItem link[2] = {item_of(0, ty::handle), item_of(0, ty::handle)};
  Object* linked = define("table", "PARENT=base.t; COLUMN a;");
  ASSERT_EQ(send(linked, sel::is_link, std::span(link)), 0);
  // A COLUMN statement beside PARENT makes this more than a link, so no parent name comes back.
  EXPECT_EQ(link[0].v.ptr, nullptr);
}

TEST_F(TableCompile, ImplicitNumbersGoOnAfterTheStoredOnes) {
  Object* t = make("table");
  ASSERT_NE(t, nullptr);
  // The entry comes from the table's own pool and points to itself, which is how a ring of one
  // entry looks.
  auto* raw = static_cast<RawNameEntry*>(pool_alloc(t->pool, sizeof(RawNameEntry)));
  *raw = {raw, handle("^def^ttl^7^"), nullptr, 0};
  table_data(t)->lists[2] = {1, 0, nullptr, raw};
  // This compiles into the table that already exists, so the numbering has to look at the stored
  // names: with 7 present in the HEADER list, the new footer text becomes 8.
  compile(t, "FOOTER 'x';");
  EXPECT_EQ(names(t, 3), "^def^ttl^8^");
}

// A nested definition reads the names of the definitions around it, nearest
// first; what it declares itself ends with its END.
TEST_F(TableCompile, NestedDefinitionsSeeTheNamesAroundThem) {
  ParseControl control{};
  Object* t = define("table",
                     "MVAR outer; NMVAR far;"
                     "DEFINE COLUMN c; MVAR inner;"
                     "  DEFINE HEADER hc; DYNAMIC near; TEXT outer inner far near; END;"
                     "END;"
                     "DEFINE HEADER h; TEXT outer inner far near; END;",
                     &control);
  ASSERT_NE(t, nullptr) << log_;
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  // The index counts definitions in source order, from 0. An index past the end gives null, which
  // the assertions below catch before the object is used.
  auto child = [](Object* parent, size_t index) -> Object* {
    std::vector<Object*> found;
    for (const ElementEntry* e = template_data(parent)->object_list; e; e = e->next)
      found.push_back(e->inline_area.reference.object);
    std::reverse(found.begin(), found.end());  // newest first in the list
    return index < found.size() ? found[index] : nullptr;
  };
  Object* c = child(t, 0);
  Object* h = child(t, 1);
  ASSERT_NE(c, nullptr);
  ASSERT_NE(h, nullptr);
  Object* hc = child(c, 0);
  ASSERT_NE(hc, nullptr);
  // The mark shows how a name was resolved: & for MVAR, * for NMVAR, and none for DYNAMIC or an
  // undeclared name. Here inner is found in the surrounding column c.
  EXPECT_EQ(raw_text(attribute(hc, attr::text)), "%(&outer)%(&inner)%(*far)%(near)");
  // The header h follows the END of c, so inner is no longer known and loses its &, while outer
  // and far still come from the table.
  EXPECT_EQ(raw_text(attribute(h, attr::text)), "%(&outer)%(inner)%(*far)%(near)");
}

TEST_F(TableCompile, ListingWithNestedDefinitions) {
  Object* t = define("table",
                     "MVAR title; DYNAMIC amt;"
                     "COLUMN name (sum total) * (x y);"
                     "HEADER 'Sales' title h;"
                     "DEFINE HEADER h; TEXT 'Sub'; END;"
                     "DEFINE COLUMN total; HEADER='Total'; COMPUTE AS amt * 2; END;"
                     "DEFINE COLUMN spare / NOLIST; GENERIC; END;"
                     "DEFINE COLUMN x; DEFINE HEADER hx; TEXT amt; END; END;"
                     "CENTER=OFF;");
  ASSERT_NE(t, nullptr);
  // Nested definitions list in the reverse of their source order: x, spare, total, h. A name held
  // by one of the table's lists needs no kind after define; spare is in none because of NOLIST, so
  // its kind and the option are written out.
  EXPECT_EQ(statements(t),
            "dynamic amt;\n"
            "mvar title;\n"
            "column name (sum total) * (x y);\n"
            "header \"Sales\" title h;\n"
            "define x;\n"
            "   define header hx;\n"
            "      text amt;\n"
            "   end;\n"
            "end;\n"
            "define column spare / nolist;\n"
            "   generic;\n"
            "end;\n"
            "define total;\n"
            "   header = 'Total';\n"
            "   compute as amt * 2;\n"
            "end;\n"
            "define h;\n"
            "   text \"Sub\";\n"
            "end;\n"
            "center = OFF;\n")
      << log_;
}
}  // namespace

namespace {
// Column definitions nested `depth` deep in a table, one DEFINE per line.
std::string nested_columns(int depth) {
  std::string text;
  // Level i stands on line i, which lets the test below know the line that its error must name.
  for (int i = 1; i <= depth; ++i) text += "DEFINE COLUMN c" + std::to_string(i) + ";\n";
  for (int i = 1; i <= depth; ++i) text += "END;\n";
  return text;
}

size_t count_of(const std::string& text, std::string_view part) {
  size_t n = 0;
  // The search goes on one character after the start of each match, so overlapping matches would
  // count separately.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Nesting is bounded before the stack is: the deepest definition allowed
// compiles, one more level gives one ERROR naming the line and the limit,
// and a source thousands of levels deep ends with that same single ERROR.
TEST_F(TableCompile, DefinitionsNestNoDeeperThanTheLimit) {
  const struct {
    int depth;
    bool refused;
  } cases[] = {{100, false}, {101, true}, {5000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.depth);
    log_.clear();
    ParseControl control{};
    // Even a refused source gives a table object; the refusal shows only in the log and in the
    // parse state.
    ASSERT_NE(define("table", nested_columns(c.depth), &control), nullptr);
    EXPECT_EQ(count_of(log_, "Definitions nest deeper than 100 levels"), c.refused ? 1u : 0u) << log_.substr(0, 500);
    EXPECT_EQ(log_.find(" line 101 ") != std::string::npos, c.refused) << log_.substr(0, 500);
    EXPECT_EQ(control.state == parse_state::failed, c.refused);
  }
}
}  // namespace
