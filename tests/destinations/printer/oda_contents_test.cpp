// PRINTER.ODA's titles and contents entries: the style of a title paragraph,
// which titles the cache keeps, one contents entry and one file event per
// directory level, none for a host printer, and "Continued" for an entry
// without text when every page or set-up starts a new body.
#include <gtest/gtest.h>

#include "printer_fixture.h"
#include "yol/include/output_paths.h"

namespace {
using printer_test::PrinterTest;

// The first '%' decides. When it begins a directive like "%2z" or "%-3z" with text behind it, the
// title is a note; otherwise the data bytes choose between the two ProcTitle styles. "%2z" leaves
// two characters after the '%' and stays a title, while "%2zX" leaves three and becomes a note.
TEST(PrinterTitles, TheStyleOfATitle) {
  const uint8_t plain[14] = {};
  uint8_t fixed[14] = {};
  // Byte 5 is the sole difference between the two buffers, so the "Growth of 50%" pair shows that
  // it alone selects the fixed style.
  fixed[5] = 1;
  const struct {
    const char* text;
    const uint8_t* data;
    const char* style;
  } cases[] = {
      {"%2zabc", plain, "NoteContent"},
      {"Note %zabc", plain, "NoteContent"},
      {"%-3zab", plain, "NoteContent"},
      {"%2z", plain, "ProcTitle"},  // fewer than three characters after the '%'
      {"%2zX", plain, "NoteContent"},
      {"Growth of 50%", plain, "ProcTitle"},
      {"Growth of 50%", fixed, "ProcTitleFixed"},
      {"%abc %2zdef", plain, "ProcTitle"},  // only the first '%' counts
  };
  for (const auto& c : cases) EXPECT_EQ(pso_title_style(c.text, c.data), c.style) << c.text;
}

// With position 0 the entry is the index itself. Otherwise the titles end at the position, so the
// entry is position - count + index: {1, 2, 5} gives 5 - 2 + 1 = 4. Results outside 0 to 24 become
// -1, as with {0, 1, 26}, which gives 25, and {0, 3, 1}, which gives -2.
TEST(PrinterTitles, TheCacheKeepsTwentyFive) {
  const struct {
    int32_t index, count, position, entry;
  } cases[] = {
      {0, 3, 0, 0},  {2, 3, 0, 2},   {24, 30, 0, 24}, {25, 30, 0, -1},  // written, not kept
      {0, 1, 4, 3},  {1, 2, 5, 4},   {0, 1, 26, -1},  {0, 3, 1, -1},    // before the first entry
  };
  for (const auto& c : cases)
    EXPECT_EQ(pso_title_cache_entry(c.index, c.count, c.position), c.entry)
        << c.index << " of " << c.count << " at " << c.position;
}

struct Events {
  std::vector<int32_t> kinds;
};
// The handler below is a plain function without a user pointer, so its record has to live in
// static storage. It outlasts a test, which is why SetUp clears it.
Events& events() {
  static Events e;
  return e;
}
// Stands in for the server's event method. It keeps the first item, the event's file kind, and
// answers 0 so that the caller carries on.
Status count_event(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count > 0) events().kinds.push_back(item_int(items[0]));
  return 0;
}

// A path level with its name stored after it, as the server keeps them.
struct Level {
  OutputPathNode node{};
  char name[40] = {};
  // The name must fit the 40 bytes, because the copy is not bounded. The parent is a borrowed
  // pointer to another Level's node, so that Level must outlive this one and stay where it is.
  Level(const char* n, OutputPathNode* parent, int32_t id, uint32_t flags = 0) {
    node.parent = parent;
    node.level_id = id;
    node.flags = flags;
    node.name_length = static_cast<int32_t>(std::strlen(n));
    std::memcpy(name, n, std::strlen(n));
  }
};

class PrinterContents : public PrinterTest {
 protected:
  // The counting server is installed after the file is presented, so events from opening the
  // document do not enter the record.
  void SetUp() override {
    PrinterTest::SetUp();
    events().kinds.clear();
    ASSERT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path("c.pdf")),
                       item_i32(attr::pdf, 1)}),
              0)
        << log_;
    d_ = pso_oda(adapter_);
    ASSERT_NE(d_->document, nullptr);
    g_ = static_cast<PageGlobals*>(d_->page_globals);
    g_->flags |= psoopt::contents_marks;
    testing_support::add_test_package("TPSO");
    testing_support::add_test_class({"TPSO", "SERVER", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)),
                                     {{sel::event, count_event}}, {}});
    ASSERT_EQ(host_new_inst("tpso", "server", &counter_, nullptr), 0);
    // The session block is shared state: the real server is remembered here and put back in
    // TearDown.
    block_ = yoltini(nullptr);
    kept_ = block_->server.object;
    block_->server.object = counter_;
  }
  // The block gets its own server back before the counter is deleted, so it does not point at a
  // freed object. The null checks matter because a failed ASSERT in SetUp leaves early with some
  // members unset.
  void TearDown() override {
    if (block_) block_->server.object = kept_;
    if (counter_) host_delete(counter_);
    PrinterTest::TearDown();
  }
  Status make_dir(OutputPathNode* n) { return ::send(adapter_, sel::make_dir, item_ptr(attr::positional, n)); }
  // Lists the direct children in sibling order as "label/style"; deeper levels need a call on the
  // child itself.
  std::vector<std::string> entries(const ContentsNode* n) {
    std::vector<std::string> out;
    for (const ContentsNode* c = n->first_child; c; c = c->next_sibling)
      out.push_back(std::string(c->label.text, size_t(c->label.length)) + "/" +
                    std::string(c->style_name, size_t(c->style_name_length)));
    return out;
  }
  Object* counter_ = nullptr;
  Object* kept_ = nullptr;
  SessionControlBlock* block_ = nullptr;
  PsoOdaData* d_ = nullptr;
  PageGlobals* g_ = nullptr;
};

TEST_F(PrinterContents, OneEntryAndOneEventPerLevel) {
  Level proc("Means", nullptr, 1);
  Level table("Summary", &proc.node, 2, pathflag::leaf);
  // The second round announces the same two nodes again and must add neither entries nor events.
  for (int k = 0; k < 2; ++k) {
    ASSERT_EQ(make_dir(&proc.node), 0) << log_;
    ASSERT_EQ(make_dir(&table.node), 0) << log_;
  }
  const ContentsNode* root = pso_doc(d_->document)->contents_root;
  ASSERT_EQ(entries(root), (std::vector<std::string>{"Means/ContentProcName"}));
  // The leaf hangs under its parent's entry, not under the root, and takes the item style.
  EXPECT_EQ(entries(root->first_child), (std::vector<std::string>{"Summary/ContentItem"}));
  EXPECT_EQ(events().kinds, (std::vector<int32_t>{10, 10})) << "the PDF file, once per level";
}

TEST_F(PrinterContents, AHostPrinterGetsNoEntryAndNoEvent) {
  g_->kind = pgkind::unknown;
  Level proc("Means", nullptr, 1);
  ASSERT_EQ(make_dir(&proc.node), 0) << log_;
  EXPECT_EQ(pso_doc(d_->document)->contents_root->child_count, 0);
  EXPECT_TRUE(events().kinds.empty());
  // The kind goes back before TearDown, which then meets the document as it was opened.
  g_->kind = pgkind::pdf;
}

TEST_F(PrinterContents, AnEntryWithoutTextIsContinuedInNewBodyModes) {
  // Mode 0 comes first and must add nothing, so the single "Continued" below comes from the set-up
  // mode.
  for (const int32_t mode : {0, psobody::setup}) {
    d_->newfile = mode;
    ASSERT_EQ(::send(adapter_, sel::add_object, item_i32(attr::link_only, 1)), 0) << log_;
  }
  EXPECT_EQ(entries(pso_doc(d_->document)->contents_root), (std::vector<std::string>{"Continued/ContentItem"}));
  // An object with children opens a folder. "Inner" goes inside it, and end_object closes it, so
  // "After" lands at the root again. That is why the root's list has no "Inner".
  ASSERT_EQ(::send(adapter_, sel::add_object, item_text(attr::into_set, "Folder"), item_i32(attr::has_children, 1),
                   item_i32(attr::link_only, 1)),
            0);
  ASSERT_EQ(::send(adapter_, sel::add_object, item_text(attr::into_set, "Inner"), item_i32(attr::link_only, 1)), 0);
  ASSERT_EQ(::send(adapter_, sel::end_object, item_i32(attr::has_children, 1)), 0);
  ASSERT_EQ(::send(adapter_, sel::add_object, item_text(attr::into_set, "After"), item_i32(attr::link_only, 1)), 0);
  const ContentsNode* root = pso_doc(d_->document)->contents_root;
  EXPECT_EQ(entries(root), (std::vector<std::string>{"Continued/ContentItem", "Folder/ContentFolder",
                                                     "After/ContentItem"}));
  d_->newfile = 0;
}
}  // namespace
