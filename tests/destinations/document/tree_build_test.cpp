// Growing a document: directories, outputs and notes placed in both orders of
// their directory, the pooled objects, title sets and page lists they use with
// their use counts, and the notices that announce each new entry.
#include "host/core/faults.h"
#include "host/services/titles.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"
#include "tree_fixture.h"

namespace document_test {
namespace {

using DocstoreTree = TreeTest;

AttributeItem title_list(std::vector<AttributeItem>& lines) {
  return item_list(attr::template_titles, lines.data(), uint16_t(lines.size()));
}

// Three outputs and a note with anchors: both chains, every use count and the
// notice stream against goldens.
TEST_F(DocstoreTree, ThreeOutputsAndANoteWithAnchors) {
  ASSERT_EQ(dir("\\Dir"), 0) << log_;
  std::vector<AttributeItem> titles = {item_obj(attr::positional, stored()), item_obj(attr::positional, nullptr)};
  ASSERT_EQ(output("\\Dir\\A", {}, {title_list(titles)}), 0) << log_;
  ASSERT_EQ(output("\\Dir\\B"), 0) << log_;
  ASSERT_EQ(output("\\Dir\\C"), 0) << log_;
  ASSERT_EQ(note("\\Dir\\N", {item_text(attr::insert_before, "\\Dir\\A"), item_text(attr::label, "first")}), 0)
      << log_;

  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "Dir", false), (std::vector<std::string>{"N#1", "A#1", "B#1", "C#1"}));
  EXPECT_EQ(order(s, "Dir", true), (std::vector<std::string>{"A#1", "B#1", "C#1", "N#1"}));
  const doc_entry_ext dir_h = header(s, "Dir");
  EXPECT_EQ(dir_h.type_flags, 1);
  EXPECT_EQ(dir_h.app_data, 4);
  EXPECT_EQ(dir_h.keys[1], 1);  // its "_entry_" in the root
  EXPECT_EQ((std::vector<int32_t>{dir_h.keys[2], dir_h.keys[3], dir_h.keys[4], dir_h.keys[5]}),
            (std::vector<int32_t>{4, 3, 1, 4}));  // display N..C, creation A..N
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"Dir#1"}));

  // Each entry names its pooled object; each pooled object is used once, and
  // the one title set (stored with A, reused by B, C and the note) four times.
  for (const auto& [entry, object] : std::vector<std::pair<std::string, int32_t>>{
           {"Dir\\A", 1}, {"Dir\\B", 2}, {"Dir\\C", 3}, {"Dir\\N", 4}}) {
    const doc_entry_ext e = header(s, entry);
    EXPECT_EQ(e.keys[0], object) << entry;
    EXPECT_EQ(use_count(s, "_sys_\\_objs_\\_obj_#" + std::to_string(object)), 1) << entry;
    EXPECT_EQ(header(s, "_sys_\\_objs_\\_obj_#" + std::to_string(object)).keys[4], 1) << entry;
  }
  EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#1"), 4);
  EXPECT_EQ(listing(s, "_sys_\\_titles_"), (std::vector<std::string>{"_title_#1"}));
  EXPECT_EQ(header(s, "Dir\\N").app_data, 2);
  EXPECT_EQ(label_of(s, "Dir\\N"), "first");
  // Serials: the directory 2, then the entries in the order they were made.
  EXPECT_EQ(header(s, "Dir").serial, 2);
  EXPECT_EQ(header(s, "Dir\\A").serial, 3);
  EXPECT_EQ(header(s, "Dir\\N").serial, 6);
  EXPECT_EQ(header(s, "_storetype_").serial, 6);
  EXPECT_EQ(listing(s, "_sys_\\_objs_\\_obj_#1"), (std::vector<std::string>{"_def_#1", "_strings_#1"}));
  xysclos(s, 0);

  struct Expected {
    std::string path;
    int32_t number, position, parent_serial;
    std::string label;
  };
  const std::vector<Expected> golden = {{"\\Dir", 1, 1, 1, ""},    {"\\Dir\\A", 1, 1, 2, ""},
                                        {"\\Dir\\B", 1, -1, 2, ""}, {"\\Dir\\C", 1, -1, 2, ""},
                                        {"\\Dir\\N", 1, 1, 2, "first"}};
  const std::vector<Notice> seen = notices();
  ASSERT_EQ(seen.size(), golden.size());
  for (size_t i = 0; i < golden.size(); ++i) {
    SCOPED_TRACE(golden[i].path);
    EXPECT_EQ(seen[i].cls, 8);
    EXPECT_EQ(seen[i].type, 16);
    EXPECT_EQ(seen[i].kind, 1);
    EXPECT_EQ(seen[i].document, "Work.Tree");
    EXPECT_EQ(seen[i].path, golden[i].path);
    EXPECT_EQ(seen[i].number, golden[i].number);
    EXPECT_EQ(seen[i].position, golden[i].position);
    EXPECT_EQ(seen[i].parent_serial, golden[i].parent_serial);
    EXPECT_EQ(seen[i].label, golden[i].label);
    EXPECT_EQ(seen[i].header.size(), 120u);
  }
}

TEST_F(DocstoreTree, TheFirstEntryIsBothEndsOfBothLists) {
  ASSERT_EQ(dir("\\Only"), 0) << log_;
  IsHandle s = open_store("WORK.TREE");
  const doc_entry_ext root = header(s, "_storetype_");
  EXPECT_EQ((std::vector<int32_t>{root.keys[2], root.keys[3], root.keys[4], root.keys[5]}),
            (std::vector<int32_t>{1, 1, 1, 1}));
  EXPECT_EQ(root.type_flags, 0);  // the root keeps its stored entry_type
  const doc_entry_ext e = header(s, "_entry_#1");
  EXPECT_EQ((std::vector<int32_t>{e.keys[0], e.keys[1], e.keys[2], e.keys[3], e.keys[4]}),
            (std::vector<int32_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(label_of(s, "_entry_#1"), "Only");
  xysclos(s, 0);
}

// Anchors: before the first, after the last, and one that is not there.
TEST_F(DocstoreTree, AnchorsPlaceTheNewEntry) {
  struct Case {
    const char* name;
    std::vector<AttributeItem> anchor;
    std::vector<std::string> display;
  };
  const std::vector<Case> cases = {
      {"X", {item_text(attr::insert_before, "\\A")}, {"X#1", "A#1", "B#1"}},
      {"Y", {item_text(attr::insert_after, "\\A")}, {"X#1", "A#1", "Y#1", "B#1"}},
      {"Z", {item_text(attr::insert_before, "\\")}, {"Z#1", "X#1", "A#1", "Y#1", "B#1"}},
      {"W", {item_text(attr::insert_after, "\\Nope")}, {"Z#1", "X#1", "A#1", "Y#1", "B#1", "W#1"}},
  };
  ASSERT_EQ(dir("\\A"), 0);
  ASSERT_EQ(dir("\\B"), 0);
  IsHandle s = open_store("WORK.TREE");
  const int32_t last_before = header(s, "_storetype_").keys[3];
  xysclos(s, 0);
  for (const Case& c : cases) {
    log_.clear();
    ASSERT_EQ(dir(std::string("\\") + c.name, c.anchor), 0) << c.name << log_;
    s = open_store("WORK.TREE");
    EXPECT_EQ(order(s, "", false), c.display) << c.name;
    if (std::string(c.name) == "X") {
      EXPECT_EQ(header(s, "_storetype_").keys[3], last_before);  // key 3 unchanged
    }
    xysclos(s, 0);
  }
  EXPECT_NE(log_.find("Nope"), std::string::npos) << log_;  // the missing anchor is reported
}

TEST_F(DocstoreTree, PendingPagesGoWithTheNextOutput) {
  std::vector<AttributeItem> page = {item_i32(attr::number, 7)};
  {
    std::string text = "Page one";  // the caller's text goes before the page is written
    std::vector<AttributeItem> first = {item_text(attr::label, text), item_i32(attr::number, 7)};
    ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, first.data(), 2)), 0);
    text.assign(8, '?');
  }
  ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, page.data(), 1)), 0);
  ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, nullptr, 0)), 0);  // no attributes: not added
  ASSERT_EQ(output("\\A"), 0) << log_;
  ASSERT_EQ(output("\\B"), 0) << log_;
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(header(s, "_sys_\\_objs_\\_obj_#1").keys[2], 1);
  EXPECT_EQ(header(s, "_sys_\\_objs_\\_obj_#2").keys[2], 0);  // the list was emptied
  IsHandle m = 0;
  ASSERT_EQ(xysopen(s, &m, "_sys_\\_pages_\\_page_", 20, nullptr, is_kind::member, is_access::read, nullptr), 0);
  int64_t four = 0;
  int32_t count = 0, items = 0;
  EXPECT_EQ(xysread(m, "li", &four, &count), 0);
  EXPECT_EQ(four, 4);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(xysread(m, "i", &items), 0);
  EXPECT_EQ(items, 2);
  OpenRecord whole{};
  IsHandle w = 0;
  ASSERT_EQ(xysopen(s, &w, "_sys_\\_pages_\\_page_", 20, nullptr, is_kind::member, is_access::read | is_access::whole,
                    &whole),
            0);
  const std::string bytes(reinterpret_cast<const char*>(whole.buffer), size_t(whole.length));
  EXPECT_NE(bytes.find("Page one"), std::string::npos);
  xysclos(s, 0);
}

// The system lines kept with stored output: one record while they stay the
// same, a new record of the kind that changed, explicit lines always.
TEST_F(DocstoreTree, SystemTitlesAreWrittenOnlyWhenTheyChange) {
  auto titles = [&](std::vector<AttributeItem> extra = {}) {
    std::vector<AttributeItem> items = {item_text(attr::positional, "\\")};
    items.insert(items.end(), extra.begin(), extra.end());
    return send(d_, sel::make_system_titles, std::span<AttributeItem>(items));
  };
  auto records = [&] {
    IsHandle s = open_store("WORK.TREE");
    auto l = listing(s, "_sys_\\_systitles_");
    xysclos(s, 0);
    return l;
  };
  host_titles_reset();
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Sales"), 0);
  ASSERT_EQ(host_title_set(TitleKind::footnote, 1, "f1"), 0);
  ASSERT_EQ(host_title_set(TitleKind::footnote, 2, "f2"), 0);
  ASSERT_EQ(titles(), 0) << log_;
  ASSERT_EQ(titles(), 0);
  EXPECT_EQ(records(), (std::vector<std::string>{"_systitle_#1", "_systitle_#2"}));  // same lines twice: once
  ASSERT_EQ(host_title_set(TitleKind::footnote, 2, "f2 new"), 0);
  ASSERT_EQ(titles(), 0);
  EXPECT_EQ(records(), (std::vector<std::string>{"_systitle_#1", "_systitle_#2", "_systitle_#3"}));
  ASSERT_EQ(output("\\A"), 0);
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(header(s, "_sys_\\_objs_\\_obj_#1").keys[3], 1);  // TITLE kept
  EXPECT_EQ(header(s, "_sys_\\_objs_\\_obj_#1").keys[7], 3);  // FOOTNOTE anew
  EXPECT_EQ(use_count(s, "_sys_\\_systitles_\\_systitle_#3"), 1);
  IsHandle m = 0;
  const std::string first = "_sys_\\_systitles_\\_systitle_#1";
  ASSERT_EQ(xysopen(s, &m, first.data(), int32_t(first.size()), nullptr, is_kind::member, is_access::read, nullptr), 0);
  int64_t four = 0;
  int32_t count = 0, length = 0;
  char text[8] = {};
  EXPECT_EQ(xysread(m, "li", &four, &count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(xysread(m, "i", &length), 0);
  ASSERT_EQ(length, 5);
  EXPECT_EQ(xysread(m, "*c", length, text), 0);
  EXPECT_EQ(std::string(text, 5), "Sales");
  xysclos(s, 0);
  // Explicit lines make a record each time.
  std::vector<AttributeItem> lines = {item_text(attr::positional, "Given")};
  ASSERT_EQ(titles({item_list(attr::system_titles, lines.data(), 1)}), 0);
  ASSERT_EQ(titles({item_list(attr::system_titles, lines.data(), 1)}), 0);
  EXPECT_EQ(records().size(), 5u);
  // All TITLE lines cleared: number 0, nothing written.
  ASSERT_EQ(host_title_set(TitleKind::title, 1, ""), 0);
  ASSERT_EQ(titles(), 0);
  EXPECT_EQ(records().size(), 5u);
  EXPECT_EQ(data(d_)->state->system_numbers[kTitleLines], 0);
  // More than the 10 kept lines is an argument error, and nothing is written.
  std::vector<AttributeItem> eleven(11, item_text(attr::positional, "x"));
  EXPECT_EQ(titles({item_list(attr::system_titles, eleven.data(), 11)}), st::make(0x80008021u));
  EXPECT_EQ(records().size(), 5u);
  host_titles_reset();
}

TEST_F(DocstoreTree, TheSizeOfAnEmptyDirectoryIsNothing) {
  ASSERT_EQ(dir("\\Empty"), 0);
  IsHandle s = open_store("WORK.TREE");
  double total = 5;
  IsHandle sys = 0;
  ASSERT_EQ(xysopen(s, &sys, "_sys_\\_pages_", 13, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  EXPECT_EQ(get_size(sys, &total), 0);
  EXPECT_EQ(total, 5);
  IsHandle empty = 0;
  ASSERT_EQ(xysopen(s, &empty, "Empty", 5, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  EXPECT_EQ(get_size(empty, &total), 0);  // its "_info_" and "_strings_"
  EXPECT_GT(total, 5);
  xysclos(s, 0);
}

// make_context: a new page list and title set replace the old ones, which are
// released only once the new ones are in place.
TEST_F(DocstoreTree, MakeContextReplacesPagesAndTitles) {
  std::vector<AttributeItem> page = {item_i32(attr::number, 1)};
  ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, page.data(), 1)), 0);
  std::vector<AttributeItem> titles = {item_obj(attr::positional, stored())};
  ASSERT_EQ(output("\\A", {}, {title_list(titles)}), 0) << log_;
  std::vector<AttributeItem> new_page = {item_i32(attr::number, 2)};
  std::vector<AttributeItem> new_titles = {item_obj(attr::positional, stored())};
  ASSERT_EQ(send(d_, sel::make_context, item_text(attr::positional, "\\A"),
                 item_list(attr::pages_before, new_page.data(), 1), title_list(new_titles)),
            0)
      << log_;
  IsHandle s = open_store("WORK.TREE");
  const doc_entry_ext h = header(s, "_sys_\\_objs_\\_obj_#1");
  EXPECT_EQ(h.keys[2], 2);
  EXPECT_EQ(h.keys[4], 2);
  EXPECT_EQ(listing(s, "_sys_\\_pages_"), (std::vector<std::string>{"_page_#2"}));
  // The old set went with its last use, and the document no longer names it.
  EXPECT_EQ(listing(s, "_sys_\\_titles_"), (std::vector<std::string>{"_title_#2"}));
  EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#2"), 1);
  xysclos(s, 0);
  EXPECT_EQ(data(d_)->state->title_set, 0);
  ASSERT_EQ(output("\\B"), 0) << log_;
  std::vector<AttributeItem> eleven(11, item_text(attr::positional, "x"));
  EXPECT_EQ(send(d_, sel::make_context, item_text(attr::positional, "\\A"),
                 item_list(attr::system_footnotes, eleven.data(), 11)),
            st::make(0x80008021u));
}

TEST_F(DocstoreTree, LabelsAreWrittenAndAnnounced) {
  ASSERT_EQ(dir("\\A"), 0);
  notices().clear();
  ASSERT_EQ(send(d_, sel::make_label, item_text(attr::positional, "\\A"), item_text(attr::positional, "Sales")), 0);
  ASSERT_EQ(send(d_, sel::make_label, item_text(attr::positional, "\\"), item_text(attr::positional, "Whole")), 0);
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(label_of(s, "A"), "Sales");
  EXPECT_EQ(label_of(s, "_storetype_"), "Whole");
  xysclos(s, 0);
  const std::vector<Notice> seen = notices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, 8);
  EXPECT_EQ(seen[0].path, "\\A");
  EXPECT_EQ(seen[0].label, "Sales");
  EXPECT_EQ(seen[1].path, "\\");
  AttributeItem label = item_of(attr::label, ty::text);
  ASSERT_EQ(send(d_, sel::get_attrs, label), 0);
  EXPECT_EQ(label.text_view(), "Whole");
}

// A directory asked for as a new copy (-1) goes beside the one of its name,
// as when a procedure runs twice into one document; the first keeps its place.
TEST_F(DocstoreTree, ANewCopyOfADirectoryGoesBesideTheOneThere) {
  ASSERT_EQ(dir("\\Proc"), 0);
  AttributeItem number = item_i32(attr::number, -1);
  std::vector<AttributeItem> items = {item_text(attr::positional, "\\Proc"), item_i32(attr::positional, 1),
                                      item_i32(attr::positional, 4), item_obj(attr::positional, nullptr), number};
  ASSERT_EQ(send(d_, sel::make_dir, std::span<AttributeItem>(items)), 0);
  EXPECT_EQ(item_int(items[4]), 2);
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"Proc#1", "Proc#2"}));
  xysclos(s, 0);
}

// Bad input: each reported naming the document and the path, nothing written.
TEST_F(DocstoreTree, BadPathsAreRefusedAndNothingIsWritten) {
  ASSERT_EQ(dir("\\A"), 0);
  const std::string long_name(33, 'x');
  struct Case {
    std::string path;
    Status status;
  };
  const std::vector<Case> cases = {{"\\A\\#2", st::make(0x80122163u)},
                                   {"\\" + long_name, st::make(0x80122006u)},
                                   {"\\Missing\\B", st::make(0x80122163u)},
                                   {"\\", st::make(0x80122188u)},
                                   {"\\A", st::make(0x80122188u)}};
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_EQ(dir(c.path), c.status) << c.path;
    EXPECT_NE(log_.find("Work.Tree"), std::string::npos) << c.path << log_;
  }
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"A#1"}));
  EXPECT_EQ(header(s, "_storetype_").serial, 2);
  xysclos(s, 0);
  // A document opened for reading refuses every change.
  Object* reader = document({item_text(attr::name, "Work.Reader"), item_i32(attr::access, 2)});
  ASSERT_EQ(send(reader, sel::open, item_i32(attr::access, 1)), 0);
  EXPECT_EQ(dir("\\B", {}, reader), st::make(0x801221F9u));
  EXPECT_EQ(release(reader), 0);
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

using DocstoreNotices = TreeTest;

TEST_F(DocstoreNotices, NoticesAreHeldUntilTheCommit) {
  // 2937: no notice.
  ASSERT_EQ(dir("\\Quiet", {item_flag(attr::no_notices, 1)}), 0);
  EXPECT_TRUE(notices().empty());
  // A method whose last write (the commit) fails announces nothing.
  faults::reset();
  faults::fail_nth(faults::Site::store_write, 0);
  ASSERT_EQ(dir("\\Counted"), 0);
  const int64_t writes = faults::count(faults::Site::store_write);
  notices().clear();
  faults::fail_nth(faults::Site::store_write, writes);
  EXPECT_TRUE(failed(dir("\\Failed")));
  faults::reset();
  EXPECT_TRUE(notices().empty());
  IsHandle s = open_store("WORK.TREE");
  EXPECT_EQ(order(s, "", false), (std::vector<std::string>{"Quiet#1", "Counted#1"}));
  xysclos(s, 0);
  // No results window: nothing is queued.
  host_results_set_listeners(0);
  ASSERT_EQ(dir("\\Unseen"), 0);
  host_results_set_listeners(1);
  EXPECT_TRUE(notices().empty());
}

TEST_F(DocstoreNotices, ARecordWithoutLabelOrHeaderHoldsTheTextsOnly) {
  DocumentNotice n;
  n.kind = docnotice::changed;
  n.document = "Work.A";
  n.path = "\\x\\y";
  n.new_name = "z";
  n.new_number = 4;
  const std::vector<uint8_t> r = document_notice_record(n);
  const std::string texts = "Work.A\\x\\y\\x\\z#4";
  ASSERT_EQ(r.size(), 56 + texts.size());
  EXPECT_EQ(word32(r, 0), int32_t(texts.size()));
  EXPECT_EQ(word32(r, 20), 6);  // the composed name "\x\z#4"
  EXPECT_EQ(word32(r, 24), 0);  // no label
  EXPECT_EQ(word32(r, 28), 4);
  EXPECT_EQ(word32(r, 36), 0);  // no header
  EXPECT_EQ(word32(r, 48), 1);
  EXPECT_EQ(std::string(r.begin() + 56, r.end()), texts);
}

// The output's own titles and footnotes become title sets of their own.
TEST_F(DocstoreNotices, TheOutputsTitlesAndFootnotesAreStoredAsTitleSets) {
  ASSERT_EQ(make("\\A", 2, 1, {}), 0);
  Object* notes[2] = {stored(), stored()};
  OutputInterface block{};
  block.output = stored();
  block.string_manager = strings_;
  block.first_notes = {2, 2, 0, notes};
  block.second_notes = {1, 1, 0, notes};
  ASSERT_EQ(send(d_, sel::make_output, item_text(attr::positional, "\\A"), item_ptr(attr::positional, &block)), 0)
      << log_;
  IsHandle s = open_store("WORK.TREE");
  const doc_entry_ext h = header(s, "_sys_\\_objs_\\_obj_#1");
  EXPECT_EQ(h.keys[4], 0);  // no template titles yet
  EXPECT_EQ(h.keys[5], 1);
  EXPECT_EQ(h.keys[6], 2);
  EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#1"), 1);
  EXPECT_EQ(use_count(s, "_sys_\\_titles_\\_title_#2"), 1);
  xysclos(s, 0);
}

// A report or graph template stands in for its output's own layout: stored
// with the output, after the output's persisted form, its pooled data counted
// under key 1. A template the output names is found again by name instead, and
// any other template is not stored.
Status graph_persist(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n < 5) return st::bad_item;
  IsHandle pooled = 0;
  int32_t number = -1;
  const std::string pool(docpool::tmpl);
  Status s = xysopen(stream_of(items[2]), &pooled, pool.data(), int32_t(pool.size()), &number, is_kind::member,
                     is_access::write_new, nullptr);
  if (!failed(s)) s = xyswrit(pooled, "i", 7);
  if (pooled) xysclos(pooled, 0);
  answer_i32(items[4], number);
  return failed(s) ? s : xyswrit(stream_of(items[0]), "i", 0x47524150);
}

TEST_F(DocstoreTree, AGraphTemplateIsStoredWithItsOutput) {
  testing_support::add_test_class({"TEST", "GRAPH", "YOL.YOL", sizeof(YolData), {{sel::persist_yourself, graph_persist}}, {}});
  Object* graph = nullptr;
  ASSERT_EQ(host_new_inst("test", "graph", &graph, nullptr), 0);
  made_.push_back(graph);
  const struct {
    const char* path;
    Object* templ;
    StringHandle name;
    int32_t key1;
  } cases[] = {{"\\G", graph, 0, 1}, {"\\Named", graph, reinterpret_cast<StringHandle>(1), 0},
               {"\\Other", stored(), 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(make(c.path, 2, 1, {}), 0);
    OutputInterface block{};
    block.output = stored(5);
    block.templ = c.templ;
    block.template_name = c.name;
    ASSERT_EQ(send(d_, sel::make_output, item_text(attr::positional, c.path), item_ptr(attr::positional, &block)), 0)
        << log_;
  }
  IsHandle s = open_store("WORK.TREE");
  for (int32_t object = 1; object <= 3; ++object) {
    const std::string dir = "_sys_\\_objs_\\_obj_#" + std::to_string(object);
    EXPECT_EQ(header(s, dir).keys[1], cases[object - 1].key1) << dir;
    const std::vector<uint8_t> def = member_bytes(s, dir + "\\_def_");
    const std::string text(def.begin(), def.end());
    EXPECT_EQ(text.find("GRAPH") != std::string::npos, object == 1) << dir;
  }
  EXPECT_EQ(use_count(s, std::string(docpool::tmpl) + "#1"), 1);
  EXPECT_EQ(listing(s, "_sys_\\_data_").size(), 1u);  // one template's data, nothing for the others
  xysclos(s, 0);
}

}  // namespace
}  // namespace document_test

namespace document_test {
namespace {

using DocstoreRestore = TreeTest;

// What was stored with an output comes back: page flags, its template titles
// (as many as the caller has room for) and its system lines.
TEST_F(DocstoreRestore, TheStoredContextComesBack) {
  host_titles_reset();
  ASSERT_EQ(host_title_set(TitleKind::title, 1, "Sales"), 0);
  ASSERT_EQ(host_title_set(TitleKind::title, 2, "East"), 0);
  ASSERT_EQ(send(d_, sel::make_system_titles, item_text(attr::positional, "\\")), 0) << log_;
  std::vector<AttributeItem> page = {item_i32(attr::number, 1)};
  ASSERT_EQ(send(d_, sel::make_page, item_list(attr::continuation, page.data(), 1)), 0);
  std::vector<AttributeItem> titles = {item_obj(attr::positional, stored(11)), item_obj(attr::positional, nullptr),
                                       item_obj(attr::positional, stored(33))};
  ASSERT_EQ(output("\\A", {}, {title_list(titles)}), 0) << log_;

  AttributeItem title_room[2] = {};
  AttributeItem line_room[10] = {};
  AttributeItem items[] = {item_text(attr::positional, "\\A"), item_of(attr::pages_before, ty::flag),
                           item_of(attr::pages_after, ty::flag), item_list(attr::template_titles, title_room, 2),
                           item_list(attr::system_titles, line_room, 10), item_list(attr::system_footnotes, nullptr, 0)};
  ASSERT_EQ(send(d_, sel::restore_context_of, std::span<AttributeItem>(items)), 0) << log_;
  EXPECT_EQ(items[1].p.flag, 1);
  EXPECT_EQ(items[2].p.flag, 0);
  ASSERT_EQ(items[3].v.counted.len, 2);  // three slots stored, room for two
  ASSERT_NE(title_room[0].v.obj, nullptr);
  EXPECT_EQ(*value_of(title_room[0].v.obj), 11);
  EXPECT_EQ(title_room[1].v.obj, nullptr);  // an empty slot stays empty
  host_delete(title_room[0].v.obj);
  ASSERT_EQ(items[4].v.counted.len, 2);
  std::vector<std::string> lines;
  for (int i = 0; i < 2; ++i) {
    const char* text = nullptr;
    int32_t length = 0;
    ASSERT_EQ(yolv::yolgstr(strings_, static_cast<StringHandle>(line_room[i].v.ptr), &text, &length), 0);
    lines.emplace_back(text, size_t(length));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"Sales", "East"}));
  EXPECT_EQ(items[5].v.counted.len, 0);
  host_titles_reset();

  // A directory holds no stored object.
  ASSERT_EQ(dir("\\D"), 0);
  EXPECT_EQ(send(d_, sel::restore_context_of, item_text(attr::positional, "\\D")), st::make(0x801221BBu));
}

}  // namespace
}  // namespace document_test
