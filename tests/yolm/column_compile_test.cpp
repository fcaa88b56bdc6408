// Columns compiled from their statements: the HEADER forms, COMPUTE AS, and
// the listing of both.
#include <gtest/gtest.h>

#include "listing_fixture.h"
#include "yol/include/conditional_lists.h"
#include "yol/include/template_column.h"

namespace {
using testing_support::ListingTest;

// Compiles column statements through define, then checks the attributes, entries and expression
// trees left in the template and the text that body lists from them. The parse result is read from
// a ParseControl, because define returns the template even when the parse fails. Log lines gather
// in log_ during a test, so it is cleared where a later check must see only new ones. The last
// test sends parse itself, since define cannot pass extra request items.
class ColumnCompile : public ListingTest {
 protected:
  // Walks the template's object list for the entry named ^def^ttl^ and returns the object in its
  // inline area. Null means the column has no implicit header, as for HEADER='Total' or HEADER=h1.
  Object* implicit(Object* column) {
    for (const ElementEntry* e = template_data(column)->object_list; e; e = e->next)
      if (text(static_cast<StringHandle>(e->item.v.ptr)) == "^def^ttl^") return e->inline_area.reference.object;
    return nullptr;
  }
};

TEST_F(ColumnCompile, HeaderFormsAndTheirListing) {
  struct Case {
    const char* text;
    const char* header_name;  // attribute 267
    const char* header_text;  // 1811
    const char* implicit;     // the implicit header's TEXT, or "parent:NAME"
    const char* listed;
  };
  // A literal is kept as text and an undeclared plain name as a name. A declared variable, a
  // dotted name or _label_ gets an implicit header instead. The last HEADER wins and leaves
  // nothing of the earlier form: after HEADER='x'; HEADER=h1; the header text is empty again.
  const Case cases[] = {
      {"HEADER='Total';", "", "Total", "", "header = 'Total';"},
      {"HEADER=h1;", "h1", "", "", "header = h1;"},
      {"HEADER='x'; HEADER=h1;", "h1", "", "", "header = h1;"},
      {"DYNAMIC v; HEADER=v;", "^def^ttl^", "", "%(v)", "header = v;"},
      {"MVAR v; HEADER=v;", "^def^ttl^", "", "%(&v)", "header = v;"},
      {"NMVAR n; HEADER=n;", "^def^ttl^", "", "%(#n)", "header = n;"},
      {"HEADER=Base.Hdr;", "^def^ttl^", "", "parent:Base.Hdr", "header = Base.Hdr;"},
      {"HEADER=_label_;", "^def^ttl^", "", "%(_label_)", "header = _label_;"},
      {"MVAR a b; HEADER=a; HEADER=b;", "^def^ttl^", "", "%(&b)", "header = b;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ParseControl control{};
    Object* t = define("column", c.text, &control);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(control.state, parse_state::ok) << log_;
    const ElementEntry* name = attribute(t, attr::header_text);
    // An entry with a nonzero mark counts as no name, the same as a missing entry.
    EXPECT_EQ(name && name->mark == 0 ? text_of(name) : "", c.header_name);
    EXPECT_EQ(text_of(attribute(t, tag::text)), c.header_text);
    Object* h = implicit(t);
    // The parent is looked at first, so a header that has one is compared by it and its TEXT is
    // not read. With no implicit header at all, got stays empty.
    std::string got;
    if (h && attribute(h, attr::parent)) got = "parent:" + text_of(attribute(h, attr::parent));
    else if (h) got = raw_text(attribute(h, attr::text));
    EXPECT_EQ(got, c.implicit);
    const std::string body_text = body(t);
    // Only the first statement is compared, because declarations may be listed after it. A listing
    // without a semicolon gives npos + 1 = 0, so an empty string, which matches no case.
    EXPECT_EQ(body_text.substr(0, body_text.find(';') + 1), c.listed);
  }
}

TEST_F(ColumnCompile, ComputeIsStoredAndListedBack) {
  // The second COMPUTE replaces the first, so only price * 3 is listed.
  Object* t = define("column", "COMPUTE AS _val_ * 2 + other; COMPUTE AS price * 3;");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(column_data(t)->expression, nullptr);
  EXPECT_EQ(body(t), "compute as price * 3;");

  // Cleared so that the message looked for below can only come from the empty COMPUTE.
  log_.clear();
  ParseControl control{};
  Object* empty = define("column", "COMPUTE AS ;", &control);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(control.state, parse_state::failed);
  EXPECT_NE(log_.find("The expression COMPUTE cannot be compiled."), std::string::npos) << log_;
  EXPECT_EQ(column_data(empty)->expression, nullptr);
}

// Each name of a tree with the mark its resolution left, in source order.
std::string marks(ExprNode* tree) {
  // Builds a string such as "price:376 d:596" in the order the walk visits the nodes. The lambda
  // captures nothing and reaches the string through arg. Names are cut by their stored length, not
  // by a terminator.
  std::string out;
  xowrcusr(tree, [](ExprNode* node, void* arg) -> Status {
    auto* text = static_cast<std::string*>(arg);
    *text += (text->empty() ? "" : " ") + std::string(node->name, static_cast<size_t>(node->name_length)) + ":" +
             std::to_string(node->resolution);
    return 0;
  }, &out);
  return out;
}

// The names of COMPUTE, TRANSLATE and CELLSTYLE expressions are marked for
// the table view: a declared variable by its kind (whatever case it is
// written in), the value names 504 and any other name, a column, 376.
TEST_F(ColumnCompile, ExpressionNamesAreMarkedByTheDefinitionsVariables) {
  ParseControl control{};
  Object* t = define("column",
                     "DYNAMIC d; MVAR m; NMVAR n; COMPUTE AS price + d + M + n + _val_;"
                     "TRANSLATE _value_ > n INTO m, price = 0 INTO 'none';"
                     "CELLSTYLE d > 1 AS Hot;", &control);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  // M is declared as m: it gets the mark 544 of an MVAR but keeps the spelling of the expression,
  // here and in the listing.
  EXPECT_EQ(marks(column_data(t)->expression), "price:376 d:596 M:544 n:625 _val_:504");
  const ConditionalEntry* translate = template_data(t)->first_list;
  ASSERT_NE(translate, nullptr);
  EXPECT_EQ(marks(translate->condition), "_value_:504 n:625");
  // The part after INTO is an expression tree of its own, so its names are marked too.
  EXPECT_EQ(marks(translate->value), "m:544");
  ASSERT_NE(translate->next, nullptr);
  EXPECT_EQ(marks(translate->next->condition), "price:376");
  const ConditionalEntry* cellstyle = template_data(t)->second_list;
  ASSERT_NE(cellstyle, nullptr);
  EXPECT_EQ(marks(cellstyle->condition), "d:596");
  EXPECT_EQ(log_.find("580"), std::string::npos) << "no name is reported unknown: " << log_;
  EXPECT_EQ(body(t), "compute as price + d + M + n + _val_; translate _value_ > n into m, price = 0 into 'none'; "
                     "cellstyle d > 1 as Hot;");
}

TEST_F(ColumnCompile, SettingsOfTheColumnLanguage) {
  // The listing has its own order: PRINT_HEADERS and GENERIC are written first and come back last,
  // and the single quotes of the separator come back double.
  Object* t = define("column", "PRINT_HEADERS=OFF GENERIC WIDTH=8 DATANAME=amount CHOOSE_FORMAT=MAX_ABS SEPARATOR='|';");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(body(t), "width = 8; dataname = amount; choose_format = MAX_ABS; separator = \"|\"; "
                     "print_headers = OFF; generic;");
}
}  // namespace

// The request's 296 (the parser's flags) and 524 (whether "=" stands alone)
// decide whether "=" joins a neighbour: a definition reads "=" alone unless
// told otherwise, so "a=<1" is "a = < 1" there and "a <= 1" with either item.
TEST_F(ColumnCompile, ParseItemsDecideWhetherEqualsJoinsItsNeighbour) {
  // Each case parses the same text; only the extra items differ. The value -1 sets all bits, bit
  // 31 among them, while 1 leaves that bit clear.
  const struct {
    const char* name;
    std::vector<AttributeItem> extra;
    bool joins;
  } kCases[] = {
      {"no items", {}, false},
      {"flags 1", {item_i32(attr::parser_flags, 1)}, false},
      {"flags with bit 31", {item_i32(attr::parser_flags, -1)}, true},
      {"equals not alone", {item_i32(attr::equals_alone, 0)}, true},
      {"equals alone", {item_i32(attr::equals_alone, 1)}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    Object* t = make("column");
    ASSERT_NE(t, nullptr);
    Tokenizer tokens("COMPUTE AS a=<1;");
    ParseControl control{};
    std::vector<AttributeItem> items = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
    items.insert(items.end(), c.extra.begin(), c.extra.end());
    // The send returns 0 even where the statement does not parse; the failure shows only in
    // control.state.
    EXPECT_EQ(send(t, sel::parse, std::span(items)), 0);
    EXPECT_EQ(control.state, c.joins ? parse_state::ok : parse_state::failed) << log_;
    if (c.joins) {
      EXPECT_EQ(body(t), "compute as a <= 1;");
    }
  }
  // The items may come in a continuation list (174), as a class's own parse
  // hands its request on to the base.
  Object* t = make("column");
  Tokenizer tokens("COMPUTE AS a=>1;");
  ParseControl control{};
  AttributeItem rest[2] = {item_ptr(attr::token_track, &tokens), item_i32(attr::parser_flags, -1)};
  // The token track is only in the nested list, so parse finds its text only by following the
  // continuation.
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_list(attr::continuation, rest, 2)};
  EXPECT_EQ(send(t, sel::parse, std::span(items)), 0);
  EXPECT_EQ(control.state, parse_state::ok) << log_;
  EXPECT_EQ(body(t), "compute as a >= 1;");
}
