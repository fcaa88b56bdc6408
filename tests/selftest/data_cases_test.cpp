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

// The tree data object's class is not part of this build: each tree case
// stops where it would make the tree, with the class system's status.
TEST_F(SelftestTest, TreeCasesStopWhereTheTreeIsMade) {
  for (const char* name : {"yolttdo_general", "yolttdo_chunks", "yolttdo_levels"}) {
    log_.clear();
    run(name);
    EXPECT_TRUE(has_line("getting instance")) << name << "\n" << log_;
    EXPECT_TRUE(has_line("Error getting instance of yol.datatree")) << name << "\n" << log_;
    EXPECT_TRUE(has_line(std::string("NOTE: Test '") + name + "' returned a non zero RC.")) << name << "\n" << log_;
  }
}

}  // namespace
}  // namespace testing_support
