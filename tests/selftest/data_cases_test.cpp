// The yoldata cases run end to end against the real data object, and the
// reader prints what it was given.
#include <algorithm>

#include "host/stores/itemstore.h"
#include "selftest_fixture.h"

namespace testing_support {
namespace {

TEST_F(SelftestTest, ModeCasesPrintSeventeenRowsWithBothFills) {
  for (const char* name : {"yoldata_address", "yoldata_offset", "yoldata_ind_address", "yoldata_ind_offset",
                           "yoldata_address_offset", "yoldata_ind_address_offset", "yoldata_address_ind_offset",
                           "yoldata_ind_address_ind_offset"}) {
    log_.clear();
    run(name);
    const std::vector<std::string> rows = lines_with("NOTE: Row is:");
    ASSERT_EQ(rows.size(), 17u) << name << "\n" << log_;
    EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << name << "\n" << log_;
    EXPECT_EQ(lines_with("NOTE: Col ").size(), 3u) << name;
  }
}

TEST_F(SelftestTest, AddressCaseRows) {
  run("yoldata_address");
  const std::vector<std::string> rows = lines_with("NOTE: Row is:");
  ASSERT_EQ(rows.size(), 17u) << log_;
  EXPECT_EQ(rows[0], "NOTE: Row is: int 101 tchr \"Row 1+++++\" dbl 1001.12");
  // The second put: odd rows from the second fill, even rows as the first left them.
  EXPECT_EQ(rows[7], "NOTE: Row is: int 201 tchr \"ROW 1!!!!!\" dbl 2001.46");
  EXPECT_EQ(rows[8], "NOTE: Row is: int 102 tchr \"Row 2+++++\" dbl 1002.12");
  EXPECT_TRUE(has_line("NOTE: Col 1 is a INT32.")) << log_;
}

TEST_F(SelftestTest, ThreeRecordArraysShowTheFirstAndThirdArray) {
  run("yoldata_address_offset");
  const std::vector<std::string> rows = lines_with("NOTE: Row is:");
  ASSERT_EQ(rows.size(), 17u) << log_;
  EXPECT_EQ(rows[0], "NOTE: Row is: int 111 tchr \"Row 1+++++\" dbl 1301.12");
  EXPECT_EQ(rows[7], "NOTE: Row is: int 211 tchr \"ROW 1!!!!!\" dbl 2301.46");
}

TEST_F(SelftestTest, RewindPrintsEveryBlockTwice) {
  run("yoldata_rewind");
  const std::vector<std::string> control = lines_with("NOTE:  ");
  ASSERT_GE(control.size(), 4u) << log_;
  EXPECT_EQ(control[0], "NOTE:  6 rows read.  Pass 1.  Callback control: odo_rewind") << log_;
  EXPECT_EQ(control[1], "NOTE:  6 rows read.  Pass 2.  Callback control: odo_release") << log_;
  const std::vector<std::string> rows = lines_with("NOTE: Row is:");
  ASSERT_GE(rows.size(), 12u) << log_;
  EXPECT_EQ(rows[0], rows[6]);
  EXPECT_NE(rows[0], rows[1]);
  EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << log_;
}

TEST_F(SelftestTest, StreamNocolAndRetainIncrementRun) {
  for (const char* name : {"yoldata_stream", "yoldata_nocol", "yoldata_retain_increment"}) {
    log_.clear();
    run(name);
    EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << name << "\n" << log_;
  }
}

TEST_F(SelftestTest, ColInfoDescribesByOrdinalAndByName) {
  run("yoldata_col_info");
  EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << log_;
  EXPECT_TRUE(has_line("Column 3:")) << log_;
  EXPECT_TRUE(has_line("Select Name: dd")) << log_;
  EXPECT_TRUE(has_line(" ordinal 3:")) << log_;
  EXPECT_TRUE(has_line(" label: label for cc")) << log_;
}

// The tree cases build a tree, read it back through the self-test's reader
// (which dumps it) and delete it.
TEST_F(SelftestTest, TreeCasesBuildDeliverAndDeleteTheTree) {
  for (const char* name : {"yolttdo_general", "yolttdo_chunks", "yolttdo_levels"}) {
    log_.clear();
    run(name);
    EXPECT_TRUE(has_line("In callback for tree data object")) << name << "\n" << log_;
    EXPECT_TRUE(has_line(" Progress state: 3")) << name << "\n" << log_;
    EXPECT_TRUE(has_line("deleting the tree data object")) << name << "\n" << log_;
    EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << name << "\n" << log_;
  }
}

// The item-store source: the writing pass keeps the delivered rows in the
// store's directory "buffers_dir" and the data object, made for the store,
// keeps its description in the store's "_meta_" copy 1; the reading pass opens
// both and stops where it was designed to, at the data object's refusal of the
// metadata item in DATA_SOURCE.
TEST_F(SelftestTest, ItemStoreSourceWritesItsRowsIntoTheStore) {
  run("yoldata_data_source_is");
  const std::vector<std::string> l = lines();
  auto at = [&](std::string_view line) {
    return std::find(l.begin(), l.end(), std::string(line)) - l.begin();
  };
  const auto order = {at("Testing ODO DATA_SOURCE method for item store source."),
                      at("NOTE: Generating data in item store."), at("Dump of YOL Data Object:"),
                      at("Closed item store, now getting ready to re-read"),
                      at("Second (empty) ODO instance created"), at("Client set up"), at("Error in DATA_SOURCE")};
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << log_;
  EXPECT_LT(at("Error in DATA_SOURCE"), static_cast<std::ptrdiff_t>(l.size())) << log_;
  EXPECT_TRUE(lines_with("Error opening").empty()) << log_;
  EXPECT_TRUE(lines_with("Completed DATA_SOURCE method").empty()) << log_;
  EXPECT_EQ(lines_with("NOTE: Row is:").size(), 17u) << log_;
  EXPECT_TRUE(has_line("NOTE: Row is: int 201 tchr \"ROW 1!!!!!\" dbl 2001.46 skey \"ROW 1!!!!!\"")) << log_;

  IsHandle store = 0, dir = 0, member = 0, meta = 0, metadata = 0;
  ASSERT_EQ(xysopen(0, &store, "WORK.TEST_IS", 12, nullptr, is_kind::store, is_access::read, nullptr), 0);
  EXPECT_EQ(xysopen(store, &dir, "buffers_dir", 11, nullptr, is_kind::directory, is_access::read, nullptr), 0);
  EXPECT_EQ(xysopen(dir, &member, "_buffers_", 9, nullptr, is_kind::member, is_access::read, nullptr), 0);
  // The description, copy 1 only: the object keeps itself once.
  int32_t first = 1, second = 2;
  EXPECT_EQ(xysopen(store, &meta, "_meta_", 6, &first, is_kind::directory, is_access::read, nullptr), 0);
  EXPECT_EQ(xysopen(meta, &metadata, "_metadata_", 10, nullptr, is_kind::member, is_access::read, nullptr), 0);
  IsHandle absent = 0;
  EXPECT_NE(xysopen(store, &absent, "_meta_", 6, &second, is_kind::directory, is_access::read, nullptr), 0);
  xysclos(store, 1);
}

}  // namespace
}  // namespace testing_support
