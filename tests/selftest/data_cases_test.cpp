// The yoldata cases run end to end against the real data object, and the
// reader prints what it was given.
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

}  // namespace
}  // namespace testing_support
