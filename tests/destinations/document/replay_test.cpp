// The replay walk on a recording document manager: the events it is sent, in
// order, for a nested output, a whole document, a depth limit, hidden
// entries and notes; the path objects still go to the session's manager.
#include "host/titles.h"
#include "tree_fixture.h"
#include "yol/include/yol_services.h"

namespace document_test {
namespace {

struct Recording {
  Object* real = nullptr;     // the session's manager, for paths and the cache
  Object* strings = nullptr;
  std::vector<std::string> events;
  bool titles = false;        // a replay records TITLE 1 and FOOTNOTE 1 as they stand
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

Status record(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  std::string e;
  if (selector == sel::init) e = "init";
  else if (selector == sel::term) e = "term";
  else if (selector == sel::end_group) e = "end_group";
  else if (selector == sel::group_nested) e = "group " + handle_text(*in.find(attr::name)) + "/" + handle_text(*in.find(attr::label));
  else if (selector == sel::replay) e = "replay " + std::to_string(stored_value(items[0].v.obj));
  if (selector == sel::replay && recording().titles)
    e += " [" + host_title(TitleKind::title, 1) + "|" + host_title(TitleKind::footnote, 1) + "]";
  else if (selector == sel::title) {
    auto* const* notes = static_cast<Object* const*>(items[0].p.ptr);
    e = "note " + std::to_string(stored_value(notes[0])) + " flag " + std::to_string(in.i32(attr::note_kind));
  }
  recording().events.push_back(e);
  return 0;
}

class DocstoreReplay : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    recording() = Recording{};
    recording().strings = strings_;
    std::vector<testing_support::TestMethod> methods;
    for (int32_t s : {sel::add_path, sel::remove_path, sel::parse_path, sel::free_path, sel::dup_path,
                      sel::get_document, sel::add_cache, sel::remove_cache})
      methods.push_back({s, forward, 1});
    for (int32_t s : {sel::init, sel::term, sel::group_nested, sel::end_group, sel::replay, sel::title})
      methods.push_back({s, record, 1});
    testing_support::add_test_class({"TEST", "RECMAN", "BASE.OBJECT", 8, methods, {}});
    ASSERT_EQ(host_new_inst("test", "recman", &recorder_, nullptr), 0);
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
  Status output_of(const std::string& path, int32_t value) {
    Status s = make(path, 2, 1, {});
    if (failed(s)) return s;
    AttributeItem items[] = {item_text(attr::positional, path), item_obj(attr::positional, stored(value))};
    return send(d_, sel::make_output, std::span<AttributeItem>(items));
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
