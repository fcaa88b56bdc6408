// Which case a name runs: lower-cased, the first group whose name begins it,
// exact rests within a group, and the notes for names that run nothing.
#include "selftest_fixture.h"

namespace testing_support {
namespace {

struct DispatchCase {
  const char* name;
  const char* hello;      // the name as the greeting shows it
  const char* expected;   // a line the dispatch writes
};

TEST_F(SelftestTest, NamesPickTheirGroupAndCase) {
  const DispatchCase cases[] = {
      // Mixed case is lower-cased and runs the address case.
      {"YOLDATA_Address", "yoldata_address", "NOTE: Testing ODO address mode."},
      // "yoldata" stands before "yol": the group of the longer prefix wins.
      {"yoldata_nocol", "yoldata_nocol", "NOTE: Testing ODO no columns."},
      // "yoltable1" belongs to the yol group, whose table word has no case 1.
      {"yoltable1", "yoltable1", "NOTE: hmmmm. dunno bout this test."},
      // The kro group: its hello case, and names that are none of its cases.
      {"KroHello", "krohello", "Hello, world!"},
      {"krohelp", "krohelp", "NOTE: There *is* no krohelp test."},
      {"kro", "kro", "      (But there are *other* kro tests.)"},
      // The bare group name is an empty rest: the group lists its cases.
      {"yoldata", "yoldata", "NOTE:    yoldata_ind_address_ind_offset"},
      // A rest of a listed length but other text is not a case.
      {"yoldata_addresz", "yoldata_addresz", "NOTE: Unrecognized test case yoldata_addresz"},
      {"yolttdo_chunk", "yolttdo_chunk", "NOTE:    yolttdo_levels"},
      // Shorter than every group name, and unknown.
      {"yo", "yo", "NOTE: Sorry, no test case 'yo' found."},
      {"xyz", "xyz", "NOTE: Sorry, no test case 'xyz' found."},
  };
  for (const DispatchCase& c : cases) {
    log_.clear();
    run(c.name);
    EXPECT_TRUE(has_line(std::string("NOTE: Hello from Test.Yoltest OM_TEST_CASE=") + c.hello)) << c.name << "\n" << log_;
    EXPECT_TRUE(has_line(c.expected)) << c.name << "\n" << log_;
  }
}

TEST_F(SelftestTest, EqualLengthRestsRunDifferentCases) {
  run("yoldata_ind_address_offset");
  EXPECT_TRUE(has_line("NOTE: Testing ODO indirect-address-and-offset mode.")) << log_;
  log_.clear();
  run("yoldata_address_ind_offset");
  EXPECT_TRUE(has_line("NOTE: Testing ODO address-and-indirect-offset mode.")) << log_;
}

TEST_F(SelftestTest, NameLongerThanTheBufferIsRefusedWhole) {
  const std::string longest(71, 'y');
  run(longest);
  EXPECT_TRUE(has_line("NOTE: Sorry, no test case '" + longest + "' found.")) << log_;
  log_.clear();
  run("yoldata_address" + std::string(57, 'x'));  // 72 characters
  EXPECT_TRUE(lines_with("NOTE: Hello").empty()) << log_;
  ASSERT_EQ(lines().size(), 1u) << log_;
  EXPECT_NE(log_.find("is longer than 71 characters"), std::string::npos) << log_;
}

TEST_F(SelftestTest, OnlyTheClassNameYoltestIsAnswered) {
  ClassRecord* cls = nullptr;
  EXPECT_EQ(host_find_class("test", "YolTest", &cls), 0);
  ClassRequest request{};
  ClassRequest* r = &request;
  const char longer[] = "yoltestx";
  request.class_name = longer;
  request.class_length = 8;
  EXPECT_EQ(quvyolte(1, &r), st::class_not_found);
  EXPECT_EQ(quvyolte(1, nullptr), st::class_not_found);
  EXPECT_EQ(quvyolte(0, nullptr), 0);
}

}  // namespace
}  // namespace testing_support
