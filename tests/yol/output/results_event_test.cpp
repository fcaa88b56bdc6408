// The results tree's events and notices: what each event kind records in the
// level's directory and the page table, what it tells the results window, and
// the notice buffer's growth.
#include <gtest/gtest.h>

#include "destinations/oda/include/oda.h"
#include "destinations/oda/quvoda.h"
#include "host/services/titles.h"
#include "tests/yol/output/results_fixture.h"

using namespace testing_support;
using namespace testing_support::results;

namespace {
using Texts = std::vector<std::string>;

// Tests send events through the real server with event() and page(), then compare what these left
// behind: members of the store, the page table, and the notices queued for the results window.
// host_results_take() hands over the queue and empties it, so each check covers what was sent
// since the last take. The calls noted by the recording destinations show whether an event was
// also broadcast.
class ResultsEvents : public ResultsSession {
 protected:
  // A procedure level with an output level below it, whose directory an HTML
  // destination started.
  OutputPathNode* output_level(const char* proc = "Print", const char* name = "Table", const char* label = nullptr) {
    OutputPathNode* p = level(nullptr, proc);
    OutputPathNode* out = level(p, name, pathflag::leaf, label);
    start_output(out, 2);
    // Drops whatever the directory start queued, so that the next take in a test finds that test's
    // own notices from index 0.
    host_results_take();
    return out;
  }
  // Counts the calls of all recording destinations together. Tests take a value just before an
  // event and compare the difference, so calls from the setup do not matter.
  size_t broadcasts() { return routing::recorder().calls.size(); }
};

// One leaf level takes all thirteen kinds in turn, which works because a leaf records each of
// them, while a level shared by outputs keeps its first event only. A destination has to be open
// beforehand, since kind 18 is recorded only beside one.
TEST_F(ResultsEvents, EachFileKindWritesItsMemberAndItsNotice) {
  open("HTML");
  struct Case {
    int32_t kind;
    std::vector<std::string> items;
    const char* member;
    Texts stored;
    int32_t notice;  // 0: none
  };
  // Some rows differ from the rest: kinds 14 and 15 write different members but send the same
  // notice, kind 18 writes its member without a notice, and kind 20 stores its two texts in
  // reverse order.
  const Case cases[] = {
      {1, {"a.html"}, "_html_", {"a.html"}, resnote::html},
      {5, {"a.rtf", "two"}, "_rtf_", {"a.rtf", "two"}, resnote::rtf},
      {7, {"a.tex"}, "_latex_", {"a.tex"}, resnote::latex},
      {9, {"a.xml"}, "_xml_", {"a.xml"}, resnote::xml},
      {10, {"a.pdf"}, "_pdf_", {"a.pdf"}, resnote::pdf},
      {11, {"a.ps"}, "_pso_", {"a.ps"}, resnote::postscript},
      {12, {"a.pcl"}, "_pcl_", {"a.pcl"}, resnote::pcl},
      {13, {"a.rtf"}, "_measured_", {"a.rtf"}, resnote::measured},
      {14, {"a.xls"}, "_xls_", {"a.xls"}, resnote::sheet},
      {15, {"a.csv"}, "_csv_", {"a.csv"}, resnote::sheet},
      {17, {"a.wml"}, "_wml_", {"a.wml"}, resnote::wml},
      {18, {"STORE", "a\\b"}, "_internal_document_", {"STORE", "a\\b"}, 0},
      {20, {"first", "second"}, "_image_", {"second", "first"}, resnote::image},
  };
  OutputPathNode* out = output_level();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<AttributeItem> items;
    for (const std::string& t : c.items) items.push_back(item_text(0, t));
    // event() puts the kind and the level in front of these items, so a row's texts are the third
    // argument onwards.
    event(c.kind, out, items);
    EXPECT_EQ(member("\\Print\\Table\\" + std::string(c.member)), c.stored);
    // Taken inside the loop, so that one kind's notice cannot be counted for the next.
    auto notices = host_results_take();
    if (c.notice == 0) {
      EXPECT_TRUE(notices.empty());
      continue;
    }
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].cls, 8);
    EXPECT_EQ(notices[0].kind, c.notice);
    EXPECT_EQ(notices[0].arg, resnote::reported);
  }
  // Read once after the loop, so it shows that some event of the table set the flag, not which
  // one.
  EXPECT_EQ(out->image_flag, 1);
  // Every event reached the destination too.
  EXPECT_EQ(std::count_if(routing::recorder().calls.begin(), routing::recorder().calls.end(),
                          [](const std::string& c) { return c.find(" 543 ") != std::string::npos; }),
            std::size(cases));
}

// The range 4 to 4 is empty, so neither the page table nor the window hears of it, yet the
// destinations do. The second event, 4 to 6, shows that the same level still records once the
// range has a length.
TEST_F(ResultsEvents, APageWhoseStartIsItsEndRecordsNothingButIsPassedOn) {
  open("MONO");
  OutputPathNode* out = output_level();
  const size_t before = broadcasts();
  page(out, 4, 4);
  EXPECT_EQ(data()->page_entries, 0);
  EXPECT_TRUE(host_results_take().empty());
  EXPECT_EQ(broadcasts(), before + 1);
  page(out, 4, 6);
  // page_entries counts single numbers, not pairs, so one page event adds two entries.
  EXPECT_EQ(pages(), (std::vector<int64_t>{4, 6}));
  EXPECT_TRUE(out->flags & resflag::pages);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0].kind, resnote::page);
  // The record ends with three 8-byte words in machine order: the level at 16, the start at 24 and
  // the end at 32, which gives 32 + 8 = 40 bytes.
  ASSERT_EQ(n[0].record.size(), 40u);
  EXPECT_EQ(n64(n[0].record, 16), out->level_id);
  EXPECT_EQ(n64(n[0].record, 24), 4);
  EXPECT_EQ(n64(n[0].record, 32), 6);
}

// A destination whose adapter only declares `event` has nothing to hear: the
// broadcast is passed over while no open destination has a routine for it,
// and walked again once one opens.
TEST_F(ResultsEvents, AnEventReachesEveryDestinationWithARoutineForIt) {
  host_register_module("quvoda", quvoda);
  add_test_class({"XDEC", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)), {}, {}});
  open("XDEC");
  OutputPathNode* out = output_level();
  // Sent while XDEC is the only open destination. Equal start and end keep the page table and the
  // window out of it, which leaves the broadcast as the thing tested.
  page(out, 4, 4);
  open("MONO");
  // Taken after MONO has opened, so the open itself is not counted. The one further call shows
  // that the earlier pass without a listener did not shut the event off for good.
  const size_t before = broadcasts();
  page(out, 5, 5);
  EXPECT_EQ(broadcasts(), before + 1);
}

// A copy holds a hundred numbers, that is fifty pairs. Pair 51 is entries 100 and 101 counted from
// zero, which gives copy 100 / 100 + 1 = 2 and positions 0 and 1 within it.
TEST_F(ResultsEvents, TheFiftyFirstPagePairStartsANewCopyAtPositionZero) {
  open("MONO");
  OutputPathNode* out = output_level();
  for (int64_t p = 1; p <= 51; ++p) page(out, p, p + 1);
  EXPECT_EQ(data()->page_entries, 102);
  EXPECT_EQ(data()->current_page, 2);
  const int64_t* current = data()->page_current;
  EXPECT_EQ(current[0], 51);
  EXPECT_EQ(current[1], 52);
  // Positions not yet filled hold -999. If the array kept the numbers of copy 1, position 2 would
  // still read 2, the start of the second pair.
  EXPECT_EQ(current[2], -999);
  EXPECT_EQ(current[99], -999);
  // Copy 1 holds the first fifty pairs, read back from the store.
  const int64_t* stored = results_getpage(data(), 1);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(data()->cached_page, 1);
  EXPECT_EQ(stored[0], 1);
  // Pair 50 is the range 50 to 51 and fills the last two positions, 98 and 99.
  EXPECT_EQ(stored[98], 50);
  EXPECT_EQ(stored[99], 51);
  // The store has a single copy so far, because copy 2 is still the array in memory.
  EXPECT_EQ(entries("\\_pages_"), Texts{"_page_"});
}

// Copy 3 is written by hand with four numbers in place of a hundred. results_getpage() has to
// answer null for it, since its callers index a copy up to position 99.
TEST_F(ResultsEvents, APageCopyWithoutExactlyAHundredEntriesIsNotUsed) {
  IsHandle h = 0;
  int32_t number = 3;
  ASSERT_EQ(xysopen(data()->pages_dir, &h, "_page_", 6, &number, is_kind::member, is_access::write_new, nullptr), 0);
  const int64_t few[4] = {1, 2, 3, 4};
  ASSERT_EQ(xyswrit(h, "*l", 4, few), 0);
  ASSERT_EQ(xysclos(h, 1), 0);
  EXPECT_EQ(results_getpage(data(), 3), nullptr);
  // With -1 no copy counts as cached, so a later request cannot take the rejected one for loaded.
  EXPECT_EQ(data()->cached_page, -1);
  EXPECT_TRUE(log_.empty()) << log_;
}

// Names are compared without regard to case, and the first spelling is the one kept. WORK and
// Class followed by work and CLASS therefore give a single copy, with a link to it in each
// output's directory.
TEST_F(ResultsEvents, ADataSetReportedTwiceInOtherCaseIsOneCopyAndTwoLinks) {
  open("HTML");
  OutputPathNode* a = output_level("Means", "Stats");
  OutputPathNode* b = output_level("Print", "Listing");
  event(6, a, {item_text(0, "WORK"), item_text(0, "Class")});
  event(6, b, {item_text(0, "work"), item_text(0, "CLASS")});
  EXPECT_EQ(entries("\\_dslinks_"), Texts{"_ds_"});
  EXPECT_EQ(member("\\_dslinks_\\_ds_"), (Texts{"WORK", "Class"}));
  for (const char* link : {"\\Means\\Stats\\_ds_", "\\Print\\Listing\\_ds_"}) {
    StoreInfo i{};
    ASSERT_EQ(xysinfo(data()->results_store, &i, link, static_cast<int32_t>(std::strlen(link)), 0, 0), 0) << link;
    EXPECT_EQ(i.kind, is_kind::link);
    EXPECT_EQ(std::string(i.target, static_cast<size_t>(i.target_length)), "\\_dslinks_\\_ds_");
    ASSERT_EQ(i.info_length, dirinfo::size);
    // The information block is stored data and so big-endian, unlike the words of a notice.
    EXPECT_EQ(be::load32(i.info + dirinfo::form), static_cast<uint32_t>(dirinfo::form_link));
  }
  // A two-level name is the 80-byte notice; the member name is not terminated.
  event(6, a, {item_text(0, "LIB"), item_text(0, "Member")});
  auto n = host_results_take();
  // The two earlier events were not taken, so their notices come first and the one for LIB is at
  // index 2.
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[2].kind, resnote::output);
  ASSERT_EQ(n[2].record.size(), 80u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n[2].record.data()), 8), "LIB     ");
  EXPECT_EQ(n16(n[2].record, 8), 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n[2].record.data() + 10), 6), "Member");
}

// With results_off set, a page event still marks its level's flags but adds no table entry, sends
// no notice and is not broadcast. The file event after it leaves no member either.
TEST_F(ResultsEvents, TrackingOffOnlyMarksPages) {
  open("MONO");
  OutputPathNode* out = output_level();
  *data()->base.options |= servopt::results_off;
  const size_t before = broadcasts();
  page(out, 1, 3);
  event(1, out, {item_text(0, "a.html")});
  EXPECT_TRUE(out->flags & resflag::pages);
  EXPECT_EQ(data()->page_entries, 0);
  EXPECT_TRUE(host_results_take().empty());
  EXPECT_EQ(broadcasts(), before);
  // member() answers with this marker text when it cannot open the path, so the comparison proves
  // the member is absent.
  EXPECT_EQ(member("\\Print\\Table\\_html_"), Texts{"<no member \\Print\\Table\\_html_>"});
}

TEST_F(ResultsEvents, ASharedLevelRecordsItsFirstEventOnly) {
  open("HTML");
  OutputPathNode* out = output_level();
  // The top level can have several outputs below it. It records the first event alone, but both
  // events are still broadcast.
  OutputPathNode* proc = out->parent;
  const size_t before = broadcasts();
  event(1, proc, {item_text(0, "one.html")});
  event(7, proc, {item_text(0, "two.tex")});
  EXPECT_EQ(member("\\Print\\_html_"), Texts{"one.html"});
  EXPECT_EQ(member("\\Print\\_latex_"), Texts{"<no member \\Print\\_latex_>"});
  EXPECT_EQ(host_results_take().size(), 1u);
  EXPECT_EQ(broadcasts(), before + 2);
}

// The same event is sent twice to one level, and the open between the two is what makes the second
// one count.
TEST_F(ResultsEvents, TheInternalDocumentIsRecordedOnlyBesideAnotherDestination) {
  OutputPathNode* out = output_level();
  event(18, out, {item_text(0, "S"), item_text(0, "P")});
  EXPECT_EQ(member("\\Print\\Table\\_internal_document_"), Texts{"<no member \\Print\\Table\\_internal_document_>"});
  open("HTML");
  event(18, out, {item_text(0, "S"), item_text(0, "P")});
  EXPECT_EQ(member("\\Print\\Table\\_internal_document_"), (Texts{"S", "P"}));
}

// The -1 tells a graph entry from a page range, and the number after it is the copy's number under
// _glinks_. One page range and one graph thus read 1, 2, -1, 1.
TEST_F(ResultsEvents, AGraphEntryIsAPairOfMinusOneAndItsCopy) {
  open("MONO");
  OutputPathNode* out = output_level();
  page(out, 1, 2);
  event(4, out, {item_text(0, "WORKLIBRARY"), item_text(0, "GSEG"), item_text(0, "PLOT1")});
  EXPECT_EQ(pages(), (std::vector<int64_t>{1, 2, -1, 1}));
  EXPECT_EQ(member("\\_glinks_\\_graph_"), (Texts{"WORKLIBRARY", "GSEG", "PLOT1"}));
  EXPECT_TRUE(out->flags & resflag::graphs);
  EXPECT_TRUE(out->parent->flags & resflag::graphs);
  // The parent is marked as having graphs, but it gets no position in the page table.
  EXPECT_EQ(out->parent->first_page_entry, -1);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 2u);
  ASSERT_EQ(n[1].record.size(), 112u);
  // A library over 8 characters is cut; a shorter one is padded.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n[1].record.data()), 8), "WORKLIBR");
  // The 16-bit lengths at 8 and 42 belong to the second and third texts: GSEG has 4 characters and
  // PLOT1 has 5.
  EXPECT_EQ(n16(n[1].record, 8), 4);
  EXPECT_EQ(n16(n[1].record, 42), 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n[1].record.data() + 76), 8), "        ");
  event(4, out, {item_text(0, "W"), item_text(0, "G"), item_text(0, "E")});
  n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(n[0].record.data()), 8), "W       ");
}

// ---- Notices ----

class ResultsNotices : public ResultsEvents {};

TEST_F(ResultsNotices, TheBufferStartsAt128AndGrowsToExactlyTheNotice) {
  // The level is added without a directory start, whose notices could allocate the buffer before
  // it is checked for null.
  OutputPathNode* out = level(level(nullptr, "Print"), "Table", pathflag::leaf);
  EXPECT_EQ(data()->message_buffer, nullptr);
  EXPECT_EQ(send_page_notice(server_, data(), out, 1, 2), 0);
  // A page notice needs 40 bytes, but the first allocation is 128.
  EXPECT_EQ(data()->message_capacity, 128);
  // A file notice of 300 bytes: path + label ("Table") + 50.
  const std::string path(300 - 50 - 5, 'p');
  EXPECT_EQ(send_xam_html(server_, data(), out, path), 0);
  // The notice needs 245 + 5 + 50 = 300 bytes, and the capacity becomes just that, with no
  // rounding or doubling.
  EXPECT_EQ(data()->message_capacity, 300);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 2u);
  ASSERT_EQ(n[1].record.size(), 300u);
  EXPECT_EQ(n32(n[1].record, 0), 300);
}

TEST_F(ResultsNotices, ALabelOfLengthZeroSendsTheName) {
  OutputPathNode* plain = output_level("P", "Plain");
  OutputPathNode* labelled = output_level("Q", "Named", "A label");
  for (auto [node, expected] : {std::pair{plain, "Plain"}, std::pair{labelled, "A label"}}) {
    ASSERT_EQ(send_xam_html(server_, data(), node, "f.html"), 0);
    auto n = host_results_take();
    ASSERT_EQ(n.size(), 1u);
    const auto& r = n[0].record;
    // The path's length counts its terminator: f.html is 6 + 1 = 7, so the label begins at 40 + 7
    // = 47. The total at offset 0 uses the bare lengths, 6 + 5 + 50 = 61 for Plain.
    EXPECT_EQ(n32(r, 36), 7);
    EXPECT_EQ(text_at(r, 40), "f.html");
    EXPECT_EQ(text_at(r, 47), expected);
    EXPECT_EQ(n32(r, 0), static_cast<int32_t>(6 + std::strlen(expected) + 50));
  }
}

// A null last name selects the one-level form, which carries a length at 72 and a terminated text
// from 76, here ending at 79.
TEST_F(ResultsNotices, AOneLevelDataSetNameOfThreeIsEightyFourBytes) {
  OutputPathNode* out = output_level();
  ASSERT_EQ(send_dataset_notice(server_, data(), out, "abc", nullptr), 0);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  const auto& r = n[0].record;
  ASSERT_EQ(r.size(), 84u);
  EXPECT_EQ(n32(r, 72), 3);
  EXPECT_EQ(text_at(r, 76), "abc");
  EXPECT_EQ(r[79], 0);
  EXPECT_EQ(n64(r, 64), out->level_id);
}

// The title passed in points into the very buffer the notice is built in. The notice's total
// length goes to offset 0, where the title lies, so the title has to be moved before the first
// words are written.
TEST_F(ResultsNotices, ATitleLyingInTheBufferSurvivesItsGrowth) {
  OutputPathNode* out = output_level();
  Status s = 0;
  uint8_t* room = results_message_room(server_, data(), 40, &s);
  ASSERT_NE(room, nullptr);
  std::memcpy(room, "Title from the buffer", 21);
  // A long name makes the notice outgrow the buffer.
  OutputPathNode* big = level(out->parent, std::string(30, 'N').c_str());
  const std::string long_title(200, 'T');
  std::memcpy(room, "Title from the buffer", 21);
  ASSERT_EQ(send_xam_dir(server_, data(), resnote::opened, big, out->parent, 4,
                         reinterpret_cast<const char*>(data()->message_buffer), 21, 3, 0, nullptr),
            0);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(text_at(n[0].record, 68), std::string(30, 'N'));
  EXPECT_EQ(text_at(n[0].record, 68 + 31), "Title from the buffer");
  // The same with a title that forces the buffer to grow past its first size.
  room = results_message_room(server_, data(), 128, &s);
  std::memcpy(room, long_title.data(), 100);
  // This notice needs more than the 128 bytes asked for above, so the title pointer refers to a
  // buffer that is replaced during the call.
  ASSERT_EQ(send_xam_dir(server_, data(), resnote::opened, big, out->parent, 4,
                         reinterpret_cast<const char*>(data()->message_buffer), 100, 3, dirinfo::size,
                         std::vector<uint8_t>(dirinfo::size, 7).data()),
            0);
  EXPECT_GT(data()->message_capacity, 128);
  n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(text_at(n[0].record, 68 + 31), std::string(100, 'T'));
  EXPECT_EQ(n32(n[0].record, 0), 30 + 100 + 104 + 74);
  // The name with its terminator takes 31 bytes and the title 101, so the directory information
  // begins at 68 + 31 + 101 = 200.
  EXPECT_EQ(n[0].record[68 + 31 + 101], 7);
}

// 40000 is beyond a signed 16-bit length, so any such count on the way would cut or garble the
// label. The first check makes sure the level itself kept the full length.
TEST_F(ResultsNotices, ANoticeLongerThan32767BytesArrivesWhole) {
  const std::string label(40000, 'L');
  OutputPathNode* out = output_level("P", "Wide", label.c_str());
  ASSERT_EQ(static_cast<size_t>(out->label_length), label.size());
  ASSERT_EQ(send_xam_html(server_, data(), out, "w.html"), 0);
  auto n = host_results_take();
  ASSERT_EQ(n.size(), 1u);
  ASSERT_EQ(n[0].record.size(), 40000u + 6 + 50);
  EXPECT_EQ(n32(n[0].record, 0), 40056);
  EXPECT_EQ(text_at(n[0].record, 47), label);
}

TEST_F(ResultsNotices, ANamelessLevelSendsNoDirectoryNotice) {
  OutputPathNode* out = output_level();
  // A copy loses its name, so the level in the tree stays intact for the teardown. The call
  // reports success, and the log line is the only trace of the skipped notice.
  OutputPathNode nameless = *out;
  nameless.name_length = 0;
  EXPECT_EQ(send_xam_dir(server_, data(), resnote::opened, &nameless, nullptr, 1, "t", 1, 3, 0, nullptr), 0);
  EXPECT_TRUE(host_results_take().empty());
  EXPECT_NE(log_.find("without a name"), std::string::npos) << log_;
}

}  // namespace
