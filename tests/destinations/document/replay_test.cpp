// The replay walk on a recording document manager: the events it is sent, in
// order, for a nested output, a whole document, a depth limit, hidden
// entries, notes, page events, template titles and by-groups; the path
// objects still go to the session's manager.
#include <sqlite3.h>

#include <cstdio>

#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "host/services/titles.h"
#include "yol/include/data_records.h"
#include "yol/include/string_tables.h"
#include "bygroup_store.h"
#include "tree_fixture.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

struct Recording {
  Object* real = nullptr;     // the session's manager, for paths and the cache
  Object* self = nullptr;     // the recorder
  Object* strings = nullptr;
  std::vector<std::string> events;
  bool titles = false;        // a replay records TITLE 1 and FOOTNOTE 1 as they stand
  Object* by_output = nullptr;  // the by-group output added and not ended
};
Recording& recording() {
  static Recording r;
  return r;
}

std::string handle_text(const AttributeItem& it) {
  const char* text = nullptr;
  int32_t length = 0;
  if (it.type != ty::handle || failed(yolv::yolgstr(recording().strings, static_cast<StringHandle>(it.v.ptr), &text,
                                                    &length)))
    return "?";
  return std::string(text, size_t(length));
}

int32_t stored_value(Object* o) {
  ClassRecord* cls = nullptr;
  host_find_class("test", "stored", &cls);
  return o && cls ? data_of<StoredData>(o, cls)->value : -1;
}

Status forward(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  return send(recording().real, selector, std::span<AttributeItem>(items, size_t(count)));
}

// The values the by-group output's data object holds now: "(x,g)".
std::string by_values(Object* output) {
  AttributeItem data = item_of(attr::data_object, ty::object);
  if (failed(send(output, sel::get_attrs, data)) || !data.v.obj) return "(no data)";
  AttributeItem first = item_of(attr::first_column, ty::pointer);
  if (failed(send(data.v.obj, sel::get_attrs, first))) return "(no columns)";
  std::string text = "(";
  for (const ColumnRecord* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next) {
    if (text.size() > 1) text += ",";
    if (c->type == coltype::number) {
      double x = 0;
      std::memcpy(&x, c->source, sizeof x);
      char number[32];
      std::snprintf(number, sizeof number, "%g", x);
      text += number;
    } else {
      std::string g(static_cast<const char*>(c->source), size_t(c->width));
      text += g.substr(0, g.find_last_not_of(' ') + 1);
    }
  }
  return text + ")";
}

// A page event's items as "id=value" for the int32 ones.
std::string page_text(Items in) {
  std::string e = "page";
  for (const AttributeItem& it : in)
    if (it.type == ty::i32) e += " " + std::to_string(it.id) + "=" + std::to_string(it.v.i32);
  return e;
}

Status record(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  std::string e;
  Recording& r = recording();
  if (selector == sel::init) e = "init";
  else if (selector == sel::term) e = "term";
  else if (selector == sel::end_group) e = "end_group";
  else if (selector == sel::group_nested) e = "group " + handle_text(*in.find(attr::name)) + "/" + handle_text(*in.find(attr::label));
  else if (selector == sel::replay) e = "replay " + std::to_string(stored_value(items[0].v.obj));
  else if (selector == sel::page) e = page_text(in);
  else if (selector == sel::bygroup) e = in.obj(attr::result_object) == r.self ? "bygroup" : "bygroup ?";
  else if (selector == sel::add_output) e = "add_output";
  else if (selector == sel::end_output) e = "end_output";
  if (selector == sel::add_output) r.by_output = items[0].v.obj;
  if (selector == sel::end_output) r.by_output = nullptr;
  if (selector == sel::replay && r.titles)
    e += " [" + host_title(TitleKind::title, 1) + "|" + host_title(TitleKind::footnote, 1) + "]";
  if (selector == sel::replay && r.by_output) e += " by" + by_values(r.by_output);
  if (selector == sel::title) {
    auto* const* objects = static_cast<Object* const*>(items[0].p.ptr);
    const bool note = count > 1 && Items(count - 1, items + 1).flag(attr::note_list);
    if (note) {
      e = "note " + std::to_string(stored_value(objects[0])) + " flag " + std::to_string(in.i32(attr::note_kind));
    } else {
      e = "titles";
      for (uint16_t i = 0; i < items[0].v.counted.len; ++i) e += " " + std::to_string(stored_value(objects[i]));
    }
  }
  recording().events.push_back(e);
  return 0;
}

class DocstoreReplay : public TreeTest {
 protected:
  // The SQL with ?1 replaced by the row id of a directory at the root of the test's store.
  static std::string at_directory(sqlite3* db, const std::string& name, std::string sql) {
    int id = -1;
    EXPECT_TRUE(sqlite_db::query_int(db, ("SELECT id FROM items WHERE parent = 1 AND name = '" + name + "'").c_str(), &id));
    for (size_t at = sql.find("?1"); at != std::string::npos; at = sql.find("?1")) sql.replace(at, 2, std::to_string(id));
    return sql;
  }
  void SetUp() override {
    TreeTest::SetUp();
    recording() = Recording{};
    recording().strings = strings_;
    std::vector<testing_support::TestMethod> methods;
    for (int32_t s : {sel::add_path, sel::remove_path, sel::parse_path, sel::free_path, sel::dup_path,
                      sel::get_document, sel::add_cache, sel::remove_cache})
      methods.push_back({s, forward, 1});
    for (int32_t s : {sel::init, sel::term, sel::group_nested, sel::end_group, sel::replay, sel::title, sel::page,
                      sel::bygroup, sel::add_output, sel::end_output})
      methods.push_back({s, record, 1});
    testing_support::add_test_class({"TEST", "RECMAN", "BASE.OBJECT", 8, methods, {}});
    ASSERT_EQ(host_new_inst("test", "recman", &recorder_, nullptr), 0);
    recording().self = recorder_;
    DocumentData* d = document_data(d_, document_class());
    recording().real = manager_of(d);
    d->manager = recorder_;
  }
  void TearDown() override {
    if (d_) document_data(d_, document_class())->manager = recording().real;
    if (recorder_) host_delete(recorder_);
    TreeTest::TearDown();
  }
  std::vector<std::string> replay(std::vector<AttributeItem> items) {
    recording().events.clear();
    EXPECT_EQ(send(d_, sel::replay, std::span<AttributeItem>(items)), 0) << log_;
    return recording().events;
  }
  Status output_of(const std::string& path, int32_t value, std::vector<AttributeItem> extra = {}) {
    Status s = make(path, 2, 1, {});
    if (failed(s)) return s;
    std::vector<AttributeItem> items = {item_text(attr::positional, path), item_obj(attr::positional, stored(value))};
    items.insert(items.end(), extra.begin(), extra.end());
    return send(d_, sel::make_output, std::span<AttributeItem>(items));
  }
  // A by-group's description and one group's values, stored as the live by
  // view stores them; their numbers.
  int32_t store_by_description() {
    IsHandle s = open_store("WORK.TREE", is_access::update);
    const int32_t n = document_test::store_by_description(d_, strings_, s);
    xysclos(s, 0);
    return n;
  }
  int32_t store_by_values(double x, const std::string& g) {
    IsHandle s = open_store("WORK.TREE", is_access::update);
    const int32_t n = document_test::store_by_values(s, x, g);
    xysclos(s, 0);
    return n;
  }
  AttributeItem handle(int16_t id, const char* text) {
    AttributeItem h = item_of(id, ty::handle);
    h.v.ptr = yolv::yolstxt(strings_, text, int32_t(std::strlen(text)));
    return h;
  }
  Object* recorder_ = nullptr;
};

TEST_F(DocstoreReplay, AnOutputThreeDeepGetsThreeGroupsAroundIt) {
  ASSERT_EQ(dir("\\A", {item_text(attr::label, "First")}), 0);
  ASSERT_EQ(dir("\\A\\B"), 0);
  ASSERT_EQ(dir("\\A\\B\\C"), 0);
  ASSERT_EQ(output_of("\\A\\B\\C\\O", 7), 0) << log_;
  EXPECT_EQ(replay({item_text(attr::positional, "\\A\\B\\C\\O")}),
            (std::vector<std::string>{"init", "group A/First", "group B/B", "group C/C", "replay 7", "end_group",
                                      "end_group", "end_group", "term"}));
}

TEST_F(DocstoreReplay, AWholeDocumentHasNoGroupForItsRoot) {
  ASSERT_EQ(dir("\\A"), 0);
  ASSERT_EQ(output_of("\\A\\X", 1), 0) << log_;
  ASSERT_EQ(dir("\\A\\S"), 0);
  ASSERT_EQ(output_of("\\A\\S\\Y", 2), 0) << log_;
  ASSERT_EQ(output_of("\\T", 3), 0) << log_;
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "group A/A", "replay 1", "group S/S", "replay 2", "end_group",
                                                  "end_group", "replay 3", "term"}));
  // Depth 0: the named directory's own entries only.
  EXPECT_EQ(replay({item_text(attr::positional, "\\A"), item_i32(attr::depth_limit, 0)}),
            (std::vector<std::string>{"init", "group A/A", "replay 1", "end_group", "term"}));
}

TEST_F(DocstoreReplay, HiddenEntriesAreLeftOutAndNotedOnce) {
  ASSERT_EQ(make("\\Gone", 2, 1 | 0x200, {}), 0);
  ASSERT_EQ(output_of("\\Kept", 5), 0) << log_;
  AttributeItem store[] = {item_text(attr::positional, "\\Gone"), item_obj(attr::positional, stored(4))};
  ASSERT_EQ(send(d_, sel::make_output, std::span<AttributeItem>(store)), 0) << log_;
  log_.clear();
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "replay 5", "term"}));
  EXPECT_NE(log_.find("Hidden entries"), std::string::npos) << log_;
  log_.clear();
  EXPECT_EQ(replay({item_text(attr::positional, "\\Gone")}), (std::vector<std::string>{"init", "term"}));
  EXPECT_NE(log_.find("Hidden entries"), std::string::npos) << log_;
}

TEST_F(DocstoreReplay, ANoteGoesAsATitleWithItsFlag) {
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(note("\\D\\N"), 0) << log_;
  EXPECT_EQ(replay({item_text(attr::positional, "\\D")}),
            (std::vector<std::string>{"init", "group D/D", "note 0 flag 3", "end_group", "term"}));
}

TEST_F(DocstoreReplay, APathThatIsNotThereIsNamed) {
  recording().events.clear();
  AttributeItem items[] = {item_text(attr::positional, "\\Nope")};
  EXPECT_EQ(send(d_, sel::replay, std::span<AttributeItem>(items)), st::make(0x80122163u));
  EXPECT_EQ(recording().events, (std::vector<std::string>{"init", "term"}));
  EXPECT_NE(log_.find("Nope"), std::string::npos) << log_;
}

// A damaged store never replays as success: the walk names each entry it
// cannot read (its row, its object's strings, or an entry its directory's
// chain names but the store lacks), goes on where it can, and fails, also when
// the document comes as an element of a list.
TEST_F(DocstoreReplay, EachEntryThatCannotBeReadIsNamedAndTheReplayFails) {
  struct Case {
    const char* what;
    const char* sql;  // ?1: the id of the case's directory
    const char* named;
    std::vector<std::string> events;
  };
  const Case cases[] = {
      {"the entry's row", "UPDATE items SET crc = crc + 1 WHERE parent = ?1 AND name = 'B'", "entry \\D0\\B",
       {"init", "group D0/D0", "replay 1", "replay 3", "end_group", "term"}},
      {"its object's strings",
       "UPDATE items SET crc = crc + 1 WHERE name = '_strings_' AND ?1 > 0 AND parent = (SELECT id FROM items"
       " WHERE name = '_obj_' AND number = (SELECT max(number) - 1 FROM items WHERE name = '_obj_'))",
       "entry B was not replayed", {"init", "group D1/D1", "replay 1", "replay 3", "end_group", "term"}},
      {"a row of its chain, so that its directory's count no longer holds",
       "DELETE FROM items WHERE parent = ?1 AND name = '_entry_' AND number ="
       " (SELECT max(number) - 1 FROM items WHERE parent = ?1 AND name = '_entry_')",
       "path \\D2: A stored stream could not be read", {"init", "term"}},
  };
  const std::string file = libname::member_file(host_library_path("WORK"), "TREE", libname::type_extension("ITEMSTOR"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "D" + std::to_string(&c - cases), top = "\\" + name;
    ASSERT_EQ(dir(top), 0);
    for (char i = 0; i < 3; ++i) ASSERT_EQ(output_of(top + "\\" + char('A' + i), i + 1), 0) << log_;
    {
      sqlite_db::Db db;
      ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
      ASSERT_TRUE(sqlite_db::exec(db.get(), at_directory(db.get(), name, c.sql).c_str()));
      int changed = 0;
      ASSERT_TRUE(sqlite_db::query_int(db.get(), "SELECT changes()", &changed));
      ASSERT_EQ(changed, 1);
    }
    for (bool as_list : {false, true}) {
      log_.clear();
      recording().events.clear();
      AttributeItem element[] = {item_obj(0, d_), item_text(0, top)};
      AttributeItem items[] = {as_list ? item_list(0, element, 2) : item_text(attr::positional, top)};
      EXPECT_TRUE(failed(send(d_, sel::replay, std::span<AttributeItem>(items)))) << as_list;
      EXPECT_EQ(recording().events, c.events) << as_list;
      EXPECT_NE(log_.find("Document Work.Tree, " + std::string(c.named)), std::string::npos) << log_;
    }
  }
}

// The lines stored with each output are set before it goes, a key of 0 after
// set lines clears them, 944 keeps the session's TITLE lines, and the
// session's lines are set back afterwards, also after a failed replay.
TEST_F(DocstoreReplay, SystemLinesComeWithTheirOutputsAndGoBackAfter) {
  host_titles_reset();
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Sales"), 0);
  ASSERT_EQ(host_title_set(TitleKind::footnote, 1, "Draft"), 0);
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  ASSERT_EQ(output_of("\\A", 1), 0) << log_;
  host_titles_reset();
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  ASSERT_EQ(output_of("\\B", 2), 0) << log_;
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Now"), 0);
  recording().titles = true;
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "replay 1 [Sales|Draft]", "replay 2 [|]", "term"}));
  EXPECT_EQ(host_title(TitleKind::title, 1), "Now");
  EXPECT_EQ(host_title(TitleKind::footnote, 1), "");
  EXPECT_EQ(replay({item_flag(attr::system_titles, 1)}),
            (std::vector<std::string>{"init", "replay 1 [Now|Draft]", "replay 2 [Now|]", "term"}));
  EXPECT_EQ(host_title(TitleKind::title, 1), "Now");
  recording().events.clear();
  AttributeItem missing[] = {item_text(attr::positional, "\\Nope")};
  EXPECT_TRUE(failed(send(d_, sel::replay, std::span<AttributeItem>(missing))));
  EXPECT_EQ(host_title(TitleKind::title, 1), "Now");
  host_titles_reset();
}

// A stored set of lines whose count is out of range is damage: the entry is
// named and left out, the rest goes on.
TEST_F(DocstoreReplay, ADamagedSetOfLinesLeavesOnlyItsOutputOut) {
  host_titles_reset();
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Sales"), 0);
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  ASSERT_EQ(output_of("\\A", 1), 0) << log_;
  host_titles_reset();
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  ASSERT_EQ(output_of("\\B", 2), 0) << log_;
  IsHandle s = open_store("WORK.TREE", is_access::update);
  IsHandle m = 0;
  int32_t n = 1;
  ASSERT_EQ(xysopen(s, &m, "_sys_\\_systitles_\\_systitle_", 28, &n, is_kind::member, is_access::write_new, nullptr), 0);
  ASSERT_EQ(xyswrit(m, "li", int64_t{4}, int32_t{1000000}), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  recording().events.clear();
  EXPECT_EQ(send(d_, sel::replay), st::make(0x801221C2u));
  EXPECT_EQ(recording().events, (std::vector<std::string>{"init", "replay 2", "term"}));
  EXPECT_NE(log_.find("entry A"), std::string::npos) << log_;
}

// Page events stored before an output go before it, those stored after it
// follow it; a title set goes when it changes, not again with every output
// that shares it, and an output without one sends an empty list.
TEST_F(DocstoreReplay, PagesAndTitlesComeWhereTheyWereStored) {
  std::vector<AttributeItem> page = {item_i32(attr::number, 7)};
  ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, page.data(), 1)), 0);
  std::vector<AttributeItem> lines = {item_obj(attr::positional, stored(11)), item_obj(attr::positional, stored(12))};
  ASSERT_EQ(output_of("\\A", 1, {item_list(attr::template_titles, lines.data(), 2)}), 0) << log_;
  ASSERT_EQ(output_of("\\B", 2), 0) << log_;
  std::vector<AttributeItem> after = {item_i32(attr::number, 8)};
  ASSERT_EQ(send(d_, sel::make_context, item_text(attr::positional, "\\B"),
                 item_list(attr::pages_after, after.data(), 1)),
            0)
      << log_;
  std::vector<AttributeItem> none = {item_obj(attr::positional, nullptr)};
  ASSERT_EQ(output_of("\\C", 3, {item_list(attr::template_titles, none.data(), 0)}), 0) << log_;
  const std::string number = std::to_string(attr::number);
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "page " + number + "=7", "titles 11 12", "replay 1", "replay 2",
                                                  "page " + number + "=8", "titles", "replay 3", "term"}));
  // An output replayed alone still gets its titles.
  EXPECT_EQ(replay({item_text(attr::positional, "\\B")}),
            (std::vector<std::string>{"init", "titles 11 12", "replay 2", "page " + number + "=8", "term"}));
}

// Outputs of one by-group share its output object at the destinations; the
// group's values are those stored with each output; the by-group ends before
// an output without one, and at the end of the replay.
TEST_F(DocstoreReplay, ByGroupsAreSharedAndEndedWhereTheyEnd) {
  const int32_t meta = store_by_description();
  ASSERT_GT(meta, 0);
  auto by = [&](double x, const std::string& g) {
    return std::vector<AttributeItem>{item_i32(attr::bygroup_buffers, store_by_values(x, g)),
                                      item_i32(attr::bygroup_meta, meta)};
  };
  ASSERT_EQ(output_of("\\A", 1, by(1.5, "A")), 0) << log_;
  ASSERT_EQ(output_of("\\B", 2, by(2.5, "B")), 0) << log_;
  ASSERT_EQ(output_of("\\C", 3), 0) << log_;
  ASSERT_EQ(dir("\\D"), 0);
  ASSERT_EQ(output_of("\\D\\E", 4, by(3, "C")), 0) << log_;
  ASSERT_EQ(output_of("\\F", 5, by(4, "D")), 0) << log_;
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "bygroup", "add_output", "replay 1 by(1.5,A)",
                                                  "replay 2 by(2.5,B)", "end_output", "replay 3", "group D/D",
                                                  "bygroup", "add_output", "replay 4 by(3,C)", "end_group", "end_output",
                                                  "bygroup", "add_output", "replay 5 by(4,D)", "end_output", "term"}))
      << log_;
}

// While a by-group is open, its current values expand the lines stored with
// its outputs, and the session's lines when they are kept; after it ends the
// lines go as they were stored, and the session's are set back at the end.
TEST_F(DocstoreReplay, ByGroupValuesExpandTheLinesOfTheirOutputs) {
  host_titles_reset();
  const int32_t meta = store_by_description();
  ASSERT_GT(meta, 0);
  auto by = [&](double x, const std::string& g) {
    return std::vector<AttributeItem>{item_i32(attr::bygroup_buffers, store_by_values(x, g)),
                                      item_i32(attr::bygroup_meta, meta)};
  };
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Group #BYVAL1 #BYVAL(g)"), 0);
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  ASSERT_EQ(output_of("\\A", 1, by(1.5, "A")), 0) << log_;
  ASSERT_EQ(output_of("\\B", 2, by(2.5, "B")), 0) << log_;
  ASSERT_EQ(output_of("\\C", 3), 0) << log_;
  host_titles_reset();
  recording().titles = true;
  EXPECT_EQ(replay({}), (std::vector<std::string>{"init", "bygroup", "add_output", "replay 1 [Group 1.5 A|] by(1.5,A)",
                                                  "replay 2 [Group 2.5 B|] by(2.5,B)", "end_output",
                                                  "replay 3 [Group #BYVAL1 #BYVAL(g)|]", "term"}))
      << log_;
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Now #BYVAL(x)"), 0);
  EXPECT_EQ(replay({item_flag(attr::system_titles, 1)}),
            (std::vector<std::string>{"init", "bygroup", "add_output", "replay 1 [Now 1.5|] by(1.5,A)",
                                      "replay 2 [Now 2.5|] by(2.5,B)", "end_output", "replay 3 [Now #BYVAL(x)|]",
                                      "term"}))
      << log_;
  EXPECT_EQ(host_title(TitleKind::title, 1), "Now #BYVAL(x)");
  host_titles_reset();
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

// A document copied whole into another library replays as its source does:
// the same groups with their labels, outputs, notes and order.
TEST_F(DocstoreReplay, ACopyInAnotherLibraryReplaysAsItsSource) {
  ASSERT_EQ(dir("\\A", {item_text(attr::label, "First")}), 0);
  ASSERT_EQ(output_of("\\A\\X", 1), 0) << log_;
  ASSERT_EQ(note("\\A\\N"), 0) << log_;
  ASSERT_EQ(dir("\\A\\S"), 0);
  ASSERT_EQ(output_of("\\A\\S\\Y", 2), 0) << log_;
  ASSERT_EQ(output_of("\\T", 3), 0) << log_;
  const std::vector<std::string> source = replay({});
  ASSERT_EQ(source, (std::vector<std::string>{"init", "group A/First", "replay 1", "note 0 flag 3", "group S/S",
                                              "replay 2", "end_group", "end_group", "replay 3", "term"}));

  Object* copy = document({item_text(attr::name, "Quvuser.Copied"), item_i32(attr::access, 2),
                           item_obj(attr::string_manager, strings_)});
  ASSERT_NE(copy, nullptr);
  for (const char* entry : {"\\A", "\\T"}) {
    AttributeItem items[] = {item_text(attr::positional, "\\"), item_text(attr::positional, entry),
                             item_obj(attr::document, d_), item_i32(attr::depth_limit, -1)};
    ASSERT_EQ(send(copy, sel::copy_storage, std::span<AttributeItem>(items)), 0) << entry << log_;
  }
  DocumentData* c = document_data(copy, document_class());
  Object* own = c->manager;
  c->manager = recorder_;
  recording().events.clear();
  EXPECT_EQ(send(copy, sel::replay, std::span<AttributeItem>{}), 0) << log_;
  EXPECT_EQ(recording().events, source);
  c->manager = own;
  EXPECT_EQ(release(copy), 0);
}

}  // namespace
}  // namespace document_test
