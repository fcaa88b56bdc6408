// The string cases that read from outside: string2 takes the data set its
// items name and keeps one string per non-blank formatted value; a data set
// that does not exist is the case's failure, and the next case still runs.
#include <cstring>

#include "host/stores/datasets.h"
#include "host/formats/format_values.h"
#include "selftest_fixture.h"

namespace testing_support {
namespace {

// WORK.SMALL: a text and a number in three rows, one of them all blank or missing.
void write_small() {
  MemberDescriptor name{};
  ASSERT_EQ(host_member_descriptor("WORK", "SMALL", "DATA", &name), 0);
  DsHandle ds = 0, t = 0;
  ASSERT_EQ(xoopen(&ds, &name, ds_open::output), 0);
  ASSERT_EQ(xvputi(ds, 2, 0, &t), 0);
  char who[8];
  double score = 0;
  VariableDescriptor d;
  xvnamei(&d);
  d.type = ds_type::character;
  d.length = 8;
  d.name = "WHO";
  d.name_length = 3;
  ASSERT_EQ(xvputd(t, &d, 0, who, sizeof who), 0);
  xvnamei(&d);
  d.type = ds_type::numeric;
  d.length = 8;
  d.name = "SCORE";
  d.name_length = 5;
  ASSERT_EQ(xvputd(t, &d, 0, &score, sizeof score), 0);
  ASSERT_EQ(xvpute(t), 0);
  const struct {
    const char* who;
    double score;
  } rows[] = {{"Ann     ", 1.5}, {"  Bo    ", 20}, {"        ", host_missing_value('.')}};
  for (const auto& r : rows) {
    std::memcpy(who, r.who, sizeof who);
    score = r.score;
    ASSERT_EQ(xyvput(t, 0), 0);
    ASSERT_EQ(xoadd(ds), 0);
  }
  ASSERT_EQ(xvputt(t), 0);
  ASSERT_EQ(xoclose(ds, 0), 0);
}

TEST_F(SelftestTest, StringTwoKeepsEachNonBlankValue) {
  write_small();
  EXPECT_EQ(send(test_, sel::test_case, item_text(0, "yolstring2"), item_text(0, "work"), item_text(0, "small")), 0);
  // "Ann", "1.5", "Bo" (left-justified), "20" and "." are kept; the blank text is not.
  EXPECT_TRUE(has_line("MAX string length: 3")) << log_;
  const auto stats = lines_with("RAW STATS: added(5) ");
  EXPECT_EQ(stats.size(), 1u) << log_;
  EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << log_;
}

TEST_F(SelftestTest, StringTwoWithoutTheDataSetFailsAndTheNextCaseRuns) {
  EXPECT_EQ(send(test_, sel::test_case, item_text(0, "yolstring2"), item_text(0, "work"), item_text(0, "absent")), 0);
  EXPECT_TRUE(has_line("NOTE: Test 'yolstring2' returned a non zero RC.")) << log_;
  EXPECT_TRUE(lines_with("MAX string length").empty()) << log_;
  run("yolstyle");
  EXPECT_TRUE(has_line("Sorry. No style named 'TestStyle'.")) << log_;
}

}  // namespace
}  // namespace testing_support
