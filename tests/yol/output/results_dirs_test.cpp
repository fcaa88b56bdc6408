// The results tree's directories: made at a directory start (one per shared
// level, one per destination for an output's own level, in a container when
// the output goes to several), completed at the level's end, renamed and
// deleted (with the page table renumbered after a deleted level).
#include <gtest/gtest.h>

#include "host/stores/registry.h"
#include "host/services/titles.h"
#include "tests/yol/output/results_fixture.h"

using namespace testing_support;
using namespace testing_support::results;

namespace {
using Texts = std::vector<std::string>;

class ResultsDirs : public ResultsSession {
 protected:
  // Takes the pending notices and keeps those about directories, dropping the other kinds. A
  // second call sees only what was sent since, so tests call it between steps to separate one
  // step's notices from the next.
  std::vector<ResultsNotice> directory_notices() {
    std::vector<ResultsNotice> out;
    for (auto& n : host_results_take())
      if (n.kind == resnote::directory) out.push_back(std::move(n));
    return out;
  }
  // Three top levels, each with an output of one page on the listing, closed.
  void three_levels_of_one_page(std::vector<std::pair<int64_t, int64_t>> pairs) {
    // Each pair is a page's start and the start of what follows it, so {3, 5} is a page two units
    // long. The three names below limit the list to three pairs.
    open("MONO");
    const char* names[] = {"A", "B", "C"};
    for (size_t i = 0; i < pairs.size(); ++i) {
      OutputPathNode* top = level(nullptr, names[i]);
      OutputPathNode* out = level(top, "Listing", pathflag::leaf);
      start_output(out, reskind::paged);
      page(out, pairs[i].first, pairs[i].second);
      // The output closes before its top level, so that the shared level closes with its output's
      // page range known.
      end_level(out);
      end_level(top);
    }
  }
  Status rename(std::vector<AttributeItem> items) { return send(server_, sel::rd_dir, std::span<AttributeItem>(items)); }
  // Items go by position: the path first, then options such as pages_only.
  Status remove(std::vector<AttributeItem> items) {
    return send(server_, sel::rd_dir_delete, std::span<AttributeItem>(items));
  }
};

TEST_F(ResultsDirs, AnOutputToHtmlAloneHasOneDirectoryPerLevelAndNoContainer) {
  open("HTML");
  OutputPathNode* proc = level(nullptr, "Print");
  OutputPathNode* out = level(proc, "Table", pathflag::leaf);
  start_output(out, reskind::html);
  // The four tables starting with an underscore are there from the session's start; the level's
  // directory comes after them.
  EXPECT_EQ(entries(), (Texts{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1", "Print#1"}));
  EXPECT_EQ(entries("\\Print"), Texts{"Table#1"});
  EXPECT_FALSE(out->flags & resflag::has_container);
  EXPECT_EQ(out->container_dir, 0u);
  const DirectoryInfo shared = info("\\Print");
  // Form 1 marks a directory that outputs can share, form 2 one destination's own directory for an
  // output.
  EXPECT_EQ(shared.form, 1);
  EXPECT_EQ(shared.kind, 2);
  EXPECT_EQ(shared.kinds, 2);
  // -999 stands for no value here: an HTML output has no pages to count.
  EXPECT_EQ(shared.counter, -999);
  EXPECT_EQ(shared.level_id, proc->level_id);
  const DirectoryInfo own = info("\\Print\\Table");
  EXPECT_EQ(own.form, 2);
  EXPECT_EQ(own.first_page, -999);
  EXPECT_EQ(own.last_page, -999);
  EXPECT_EQ(own.serial, shared.serial + 1);
  auto n = directory_notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(text_at(n[0].record, 68), "Print");
  EXPECT_EQ(text_at(n[1].record, 68), "Table");
  EXPECT_EQ(n32(n[1].record, 32), 1);
  // The output's notice carries the level id of its parent, which ties the two directories
  // together.
  EXPECT_EQ(n64(n[1].record, 24), proc->level_id);
}

TEST_F(ResultsDirs, AnOutputToHtmlAndPdfGetsAContainerOfTwoDirectories) {
  open("HTML");
  open("PDF");
  OutputPathNode* proc = level(nullptr, "Print");
  OutputPathNode* out = level(proc, "Table", pathflag::leaf);
  start_output(out, reskind::html);
  start_output(out, reskind::pdf);
  // With two destinations open, the single Table#1 under Print is the container, and each start
  // adds its own numbered directory inside it.
  EXPECT_EQ(entries("\\Print"), Texts{"Table#1"});
  EXPECT_EQ(entries("\\Print\\Table"), (Texts{"Table#1", "Table#2"}));
  const DirectoryInfo box = info("\\Print\\Table");
  // The mask takes in both flags, so this asks for container to be set and has_container to be
  // clear.
  EXPECT_EQ(box.flags & (dirinfo::container | resflag::has_container), dirinfo::container);
  EXPECT_EQ(box.form, 1);
  EXPECT_EQ(box.kinds, 2 | 0x2000);  // the destinations' kinds from their class names
  EXPECT_EQ(info("\\Print\\Table\\Table#1").form, 2);
  EXPECT_EQ(info("\\Print\\Table\\Table#1").kinds, reskind::html);
  EXPECT_EQ(info("\\Print\\Table\\Table#2").kinds, reskind::pdf);
  EXPECT_EQ(info("\\Print").kinds, 2 | 0x2000 | reskind::pdf);  // the census, then each start ORs its kind
  // The first start announces the container, the second its own directory.
  auto n = directory_notices();
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(text_at(n[1].record, 68), "Table");
  EXPECT_EQ(n32(n[1].record, 36), 1);
  // The directory's block follows the record's texts, which take 12 bytes from offset 68 here; the
  // flags are read from inside that block.
  EXPECT_EQ(block32(n[1].record, 68 + 6 + 6 + dirinfo::flags) & dirinfo::container, dirinfo::container);
  EXPECT_EQ(n32(n[2].record, 36), 2);
  EXPECT_EQ(block32(n[2].record, 68 + 6 + 6 + dirinfo::form), 2);
  // Closing: the later directory first, then the container.
  end_level(out);
  n = directory_notices();
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].arg, resnote::closed);
  EXPECT_EQ(n32(n[0].record, 36), 2);
  EXPECT_EQ(n32(n[1].record, 36), 1);
  EXPECT_TRUE(info("\\Print\\Table").flags & dirinfo::closed);
}

TEST_F(ResultsDirs, TheInternalDocumentMakesNoDirectory) {
  OutputPathNode* out = level(level(nullptr, "Print"), "Table", pathflag::leaf);
  // Not even the shared level Print gets a directory, so the store still has just its four tables
  // and no notice goes out.
  start_output(out, reskind::internal_document);
  EXPECT_EQ(entries(), (Texts{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1"}));
  EXPECT_TRUE(host_results_take().empty());
}

TEST_F(ResultsDirs, ALevelMarkedForTitlesTakesTheFirstTitleLine) {
  open("HTML");
  struct Case {
    const char* title;
    std::string expected;
  };
  // The empty title shows that the title line replaces the level's own label even when it has no
  // text: the result is "", not "Its label".
  for (const Case& c : {Case{"Quarterly sales", "Quarterly sales"}, Case{"", ""}}) {
    SCOPED_TRACE(c.title);
    host_title_set(TitleKind::title, 1, c.title);
    OutputPathNode* top = level(nullptr, "Proc", resflag::title_line, "Its label");
    OutputPathNode* out = level(top, "Table", pathflag::leaf);
    start_output(out, reskind::html);
    std::string label;
    // The second round makes another Proc in the same session, so the path needs the directory
    // number to reach the right one.
    info("\\Proc#" + std::to_string(top->current_dir_number), &label);
    EXPECT_EQ(label, c.expected);
    auto n = directory_notices();
    ASSERT_GE(n.size(), 1u);
    // The label follows the name in the record: "Proc" and its terminator take 5 bytes.
    EXPECT_EQ(text_at(n[0].record, 68 + 5), c.expected);
  }
}

TEST_F(ResultsDirs, ClosingAPagedLevelWritesItsPageRangeAndTheTopCounter) {
  open("MONO");
  OutputPathNode* top = level(nullptr, "Print");
  OutputPathNode* out = level(top, "Listing", pathflag::leaf);
  start_output(out, reskind::paged);
  // While a paged level is open its counter and last page hold -2, unlike the -999 of a level
  // without pages; closing puts the real values in.
  EXPECT_EQ(info("\\Print").counter, -2);
  EXPECT_EQ(info("\\Print").last_page, -2);
  EXPECT_TRUE(top->flags & resflag::paged_level);
  page(out, 1, 3);
  page(out, 3, 5);
  end_level(out);
  end_level(top);
  const DirectoryInfo own = info("\\Print\\Listing");
  EXPECT_EQ(own.first_page, 0);
  // These are positions in the page table, not page numbers. Each page takes two entries, so two
  // pages fill 0 to 3.
  EXPECT_EQ(own.last_page, 3);
  EXPECT_TRUE(own.flags & dirinfo::closed);
  const DirectoryInfo shared = info("\\Print");
  EXPECT_EQ(shared.counter, 1);
  EXPECT_EQ(shared.first_page, 0);
  EXPECT_EQ(shared.last_page, 3);
  // The closed level took 1, which leaves 2 for the next top level.
  EXPECT_EQ(data()->top_level_counter, 2);
}

TEST_F(ResultsDirs, TheOutputNoticeGoesOnceWithItsViewAndTemplate) {
  open("HTML");
  OutputPathNode* out = level(level(nullptr, "Print"), "Table", pathflag::leaf, "The table");
  start_output(out, reskind::html);
  // Starting the same output again makes a second directory, Table#2, but must not announce the
  // output a second time.
  start_output(out, reskind::html);
  int outputs = 0;
  for (const auto& n : host_results_take()) {
    if (n.kind != resnote::output || n.arg != resnote::opened) continue;
    ++outputs;
    // The length is the sum of the text lengths and a fixed part: 5 for "Table", 9 for "The
    // table", two empty texts and 60.
    EXPECT_EQ(n32(n.record, 0), 5 + 9 + 0 + 0 + 60);
    EXPECT_EQ(text_at(n.record, 48), "Table");
    // The label's place is itself stored in the record, at 36, counted from where the texts begin
    // at 48.
    EXPECT_EQ(text_at(n.record, 48 + n32(n.record, 36)), "The table");
  }
  EXPECT_EQ(outputs, 1);
  EXPECT_EQ(entries("\\Print"), (Texts{"Table#1", "Table#2"}));
}

// ---- Rename and delete ----

TEST_F(ResultsDirs, ARenameWithoutANewPathOnlyRelabels) {
  open("HTML");
  start_output(level(level(nullptr, "Print"), "Table", pathflag::leaf), reskind::html);
  host_results_take();
  // Items are read by position, so an item without text holds the new path's place and lets the
  // label come third.
  AttributeItem none = item_of(0, ty::text);
  ASSERT_EQ(rename({item_text(0, "\\Print\\Table"), none, item_text(attr::label, "New label")}), 0);
  std::string label;
  info("\\Print\\Table", &label);
  EXPECT_EQ(label, "New label");
  EXPECT_EQ(entries("\\Print"), Texts{"Table#1"});
  auto n = directory_notices();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].arg, resnote::renamed);
  // Offset 56 holds where the new path starts among the texts; -1 says there is none.
  EXPECT_EQ(n32(n[0].record, 56), -1);
  EXPECT_EQ(text_at(n[0].record, 68 + n32(n[0].record, 60)), "New label");
}

TEST_F(ResultsDirs, ARenameMovesTheDirectoryAsANewCopy) {
  open("HTML");
  start_output(level(level(nullptr, "Print"), "Table", pathflag::leaf), reskind::html);
  host_results_take();
  // Without item 1974 the rename still happens.
  ASSERT_EQ(rename({item_text(0, "\\Print\\Table"), item_text(0, "\\Print\\Renamed")}), 0);
  // The old name is gone, so the copy replaces the directory rather than standing beside it.
  EXPECT_EQ(entries("\\Print"), Texts{"Renamed#1"});
  AttributeItem number = item_i32(attr::new_directory_number, 0);
  // Print exists already, so the directory moved to that path becomes Print#2, and the notice has
  // to report that number.
  ASSERT_EQ(rename({item_text(0, "\\Print\\Renamed"), item_text(0, "\\Print"), number}), 0);
  EXPECT_EQ(entries(), (Texts{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1", "Print#1", "Print#2"}));
  auto n = directory_notices();
  // Both renames are in the list; the second is the one looked at.
  ASSERT_EQ(n.size(), 2u);
  const auto& r = n[1].record;
  EXPECT_EQ(n32(r, 40), 2);
  EXPECT_EQ(text_at(r, 68 + n32(r, 56)), "\\Print#2");
  // 14 is the length of "\Print\Renamed", 6 that of "\Print" as asked for, and 0 the missing
  // label.
  EXPECT_EQ(n32(r, 0), 14 + 6 + 0 + 104 + 85);
}

TEST_F(ResultsDirs, APathFromAUserWithDotDotOrNulIsRefused) {
  open("HTML");
  start_output(level(level(nullptr, "Print"), "Table", pathflag::leaf), reskind::html);
  host_results_take();
  // The length is given because a plain literal would end at the NUL and test the path "\Print\Ta"
  // instead.
  const std::string nul("\\Print\\Ta\0ble", 13);
  // One path for each refusal: a step upward, an embedded NUL, an empty level between two
  // separators, and no path at all.
  for (const std::string& bad : {std::string("\\Print\\..\\Print"), nul, std::string("\\Print\\\\Table"),
                                 std::string("")}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(remove({item_text(0, bad)}), is_st::bad_name);
    // The old path is a valid one here, so the refusal can only come from the new path.
    EXPECT_EQ(rename({item_text(0, "\\Print\\Table"), item_text(0, bad)}), is_st::bad_name);
  }
  EXPECT_EQ(entries("\\Print"), Texts{"Table#1"});
}

TEST_F(ResultsDirs, DeletingAMiddleLevelMovesLaterPagesDownNeverBelowOne) {
  struct Case {
    std::vector<std::pair<int64_t, int64_t>> pages;
    std::vector<int64_t> after;
  };
  // Deleting B frees the length of its page. In the first case that is 5 - 3 = 2, so C goes from
  // {5, 8} to {3, 6}. In the second it is 9 - 3 = 6, and C's {2, 4} would fall below 1. B's two
  // entries become -999 but keep their place, so the positions stored for C still hold.
  const Case cases[] = {
      {{{1, 3}, {3, 5}, {5, 8}}, {1, 3, -999, -999, 3, 6}},
      // A later page numbered lower than the deleted count stops at 1.
      {{{1, 3}, {3, 9}, {2, 4}}, {1, 3, -999, -999, 1, 1}},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh session, or its pages would be added after those of the case before.
    // The framework's own TearDown ends the last one.
    TearDown();
    SetUp();
    three_levels_of_one_page(c.pages);
    host_results_take();
    ASSERT_EQ(remove({item_text(0, "\\B")}), 0);
    EXPECT_EQ(pages(), c.after);
    EXPECT_EQ(entries(), (Texts{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1", "A#1", "C#1"}));
    auto n = directory_notices();
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].arg, resnote::deleted);
    EXPECT_EQ(n32(n[0].record, 0), 2 + 189);
    // B's first entry is at position 2, after A's two: the notice still describes the directory as
    // it was before the deletion.
    EXPECT_EQ(block64(n[0].record, 68 + 4 + dirinfo::first_page), 2);
  }
}

TEST_F(ResultsDirs, ADirectoryWithoutPagesLeavesThePageTableAlone) {
  three_levels_of_one_page({{1, 3}, {3, 5}});
  open("HTML");
  start_output(level(level(nullptr, "Html"), "Table", pathflag::leaf), reskind::html);
  // This is the condition under test: -999 as first page means there is no range to clear and
  // nothing to renumber by.
  ASSERT_EQ(info("\\Html\\Table").first_page, -999);
  const auto before = pages();
  ASSERT_EQ(remove({item_text(0, "\\Html\\Table")}), 0);
  EXPECT_EQ(pages(), before);
  EXPECT_EQ(entries("\\Html"), Texts{});
}

TEST_F(ResultsDirs, WithPagesOnlyThePagesGoAndTheDirectoryStays) {
  three_levels_of_one_page({{1, 3}, {3, 5}, {5, 8}});
  host_results_take();
  // The page table changes just as in a full deletion, C moving down by 2, but B#1 stays in the
  // tree and no notice is sent.
  ASSERT_EQ(remove({item_text(0, "\\B"), item_flag(attr::pages_only, 1)}), 0);
  EXPECT_EQ(pages(), (std::vector<int64_t>{1, 3, -999, -999, 3, 6}));
  EXPECT_EQ(entries(), (Texts{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1", "A#1", "B#1", "C#1"}));
  EXPECT_TRUE(host_results_take().empty());
}

TEST_F(ResultsDirs, PagesInAnEarlierStoredCopyAreRenumberedThere) {
  open("MONO");
  OutputPathNode* a = level(nullptr, "A");
  OutputPathNode* out = level(a, "Listing", pathflag::leaf);
  start_output(out, reskind::paged);
  page(out, 1, 3);
  end_level(out);
  end_level(a);
  OutputPathNode* b = level(nullptr, "B");
  out = level(b, "Listing", pathflag::leaf);
  start_output(out, reskind::paged);
  // Sixty pages of length 1, starting at 3 to 62, after A's single page: 61 pages and so 122
  // entries, enough to spread the table over two stored copies.
  for (int64_t p = 3; p < 3 + 60; ++p) page(out, p, p + 1);
  end_level(out);
  end_level(b);
  // Deleting A moves every page of B down by 2, across both copies.
  ASSERT_EQ(remove({item_text(0, "\\A")}), 0);
  const auto after = pages();
  ASSERT_EQ(after.size(), 122u);
  EXPECT_EQ(after[0], -999);
  EXPECT_EQ(after[2], 1);
  // Entry 98 is the start of B's 49th page: 3 + 48 = 51, less A's 2, gives 49. The next page
  // starts at entry 100 with 50, so the sequence runs on without a gap.
  EXPECT_EQ(after[98], 49);
  EXPECT_EQ(after[100], 50);
  // The last entry is the end of B's last page, 63 before the deletion.
  EXPECT_EQ(after[121], 61);
}

}  // namespace

namespace {

TEST_F(ResultsDirs, ABlockShorterThanItsFieldsIsUnreadableAndTheDirectoryStays) {
  open("HTML");
  start_output(level(level(nullptr, "Print"), "Table", pathflag::leaf), reskind::html);
  IsHandle dir = 0;
  ASSERT_EQ(xysopen(data()->results_store, &dir, "\\Print\\Table", 12, nullptr, is_kind::directory, is_access::read,
                    nullptr),
            0);
  // Replaces the directory's stored block with 40 zero bytes, too few for the fields that a
  // deletion has to read.
  const uint8_t short_block[40] = {};
  OpenRecord record{};
  record.info = short_block;
  record.info_length = sizeof short_block;
  ASSERT_EQ(xysattu(dir, nullptr, -1, 0, is_attr::info, &record), 0);
  xysclos(dir, 1);
  EXPECT_EQ(send(server_, sel::rd_dir_delete, item_text(0, "\\Print\\Table")), st::stream_unreadable);
  // The block is read before anything is removed, so a failed read leaves the tree as it was.
  EXPECT_EQ(entries("\\Print"), std::vector<std::string>{"Table#1"});
}

// A results window whose registry key says not to track output.
class ResultsUntracked : public ResultsSession {
 protected:
  // Calls the base session's SetUp directly and then start itself, because the registry text has
  // to be loaded before the server starts and looks at it.
  void SetUp() override {
    YolSession::SetUp();
    int32_t line = -1;
    ASSERT_EQ(host_registry_load_text("", "YOL\\GUI\\RESULTS\nTRACK = no\n", &line), 0);
    start(2);
  }
};

TEST_F(ResultsUntracked, TheRegistryTurnsTrackingOff) {
  EXPECT_TRUE(*data()->base.options & servopt::results_off);
  // The store is opened even so; tracking off only means that outputs add nothing to it.
  EXPECT_NE(data()->results_store, 0u);
  OutputPathNode* out = level(level(nullptr, "Print"), "Table", pathflag::leaf);
  start_output(out, reskind::paged);
  page(out, 1, 2);
  EXPECT_EQ(entries(), (std::vector<std::string>{"_pages_#1", "_glinks_#1", "_dslinks_#1", "_doclinks_#1"}));
  // The page call still marks the output as having pages, though no directory was made for it.
  EXPECT_TRUE(out->flags & resflag::pages);
  // Reading the setting must not leave a registry key open.
  EXPECT_EQ(host_registry_open_keys(), 0);
}

}  // namespace

namespace {

// A by view that puts the group's value in place of #BYVAL1.
Status by_title(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  AttributeItem& it = items[0];
  std::string text(it.text_view());
  const size_t at = text.find("#BYVAL1");
  // A text without the marker is left untouched and counts as success.
  if (at == std::string::npos) return 0;
  text.replace(at, 7, "North");
  // The new text goes back into the caller's buffer, so its capacity is checked before a byte is
  // written. "Region=#BYVAL1" shrinks from 14 to 12 characters, but a longer value could outgrow
  // the buffer.
  if (text.size() > it.v.counted.cap) return st::make(0x80001111u);
  std::memcpy(const_cast<char*>(it.p.text), text.data(), text.size());
  // The length has to follow the text, or the two leftover characters of the old one would stay in
  // the label.
  it.v.counted.len = static_cast<uint16_t>(text.size());
  return 0;
}

TEST_F(ResultsDirs, ReplayedLevelsAreTitledThroughTheByView) {
  add_test_class({"TRES", "BY_VIEW", "YOL.YOL", static_cast<int32_t>(sizeof(YolData)), {{sel::bytitle, by_title}}, {}});
  Object* by = nullptr;
  ASSERT_EQ(host_new_inst("tres", "by_view", &by, nullptr), 0);
  open("HTML");
  *data()->base.options |= servopt::replaying;
  // The marker sits in the shared level's label, not in the output's, so the by view has to be
  // applied to the levels above the output too.
  OutputPathNode* group = level(level(nullptr, "Print"), "ByGroup1", 0, "Region=#BYVAL1");
  OutputPathNode* out = level(group, "Table", pathflag::leaf);
  OutputInterface iface{};
  iface.path_node = out;
  // The by view is the fourth item; the path is reached through the interface, where just
  // path_node is set.
  ASSERT_EQ(send(server_, sel::dirf_open, item_ptr(0, &iface), item_obj(0, nullptr), item_i64(0, reskind::html),
                 item_obj(0, by)),
            0);
  std::string label;
  info("\\Print\\ByGroup1", &label);
  EXPECT_EQ(label, "Region=North");
  // The test made the by view itself and so deletes it, after the last call that uses it.
  host_delete(by);
}

TEST_F(ResultsDirs, QueryDocobjNeedsTwoItemsAndLeavesItsAnswerWithoutAMatch) {
  open("HTML");
  EXPECT_EQ(send(server_, sel::query_docobj, item_i64(attr::destination_named, 1)), st::make(0x80008021u));
  // The variable's own address serves as a value no lookup would return; it tells an answer left
  // alone from one set to null.
  Object* sentinel = reinterpret_cast<Object*>(&sentinel);
  AttributeItem out = item_obj(attr::document_object, sentinel);
  EXPECT_EQ(send(server_, sel::query_docobj, item_text(attr::destination_named, "a.b.nosuch"), out), 0);
  EXPECT_EQ(out.v.obj, sentinel);
  // A destination can be asked for by name or by number. Finding none is not an error either way:
  // the status is 0 and the caller's item keeps its value.
  EXPECT_EQ(send(server_, sel::query_docobj, item_i64(attr::destination_named, 999), out), 0);
  EXPECT_EQ(out.v.obj, sentinel);
}

}  // namespace
