// The dux group: which names run which case, and the cases that build
// factoids and matrices through the manager run to their end.
#include <fstream>
#include <sstream>

#include "selftest_fixture.h"

namespace testing_support {
namespace {

constexpr const char* kUnknown = "NOTE: hmmmm. dunno bout this test.";

TEST_F(SelftestTest, DuxNamesOutsideTheTableAreUnknown) {
  for (const char* name : {"duxfactoid1", "duxfactoid5", "duxfactoidx", "duxadd_matrix8", "duxztxnext2", "duxfact",
                           "dux", "duxzt", "duxadd_matrixim", "duxadd_equation2", "duxadd_matrix22"}) {
    log_.clear();
    run(name);
    EXPECT_TRUE(has_line(kUnknown)) << name << "\n" << log_;
    EXPECT_TRUE(lines_with("NOTE: Test").empty()) << name << "\n" << log_;
  }
}

// The splitter case's log, frozen: the sixteen texts at their widths, each
// with and without whole units.
TEST_F(SelftestTest, DuxZtxnextLogIsTheGolden) {
  run("duxztxnext");
  std::ifstream golden(std::string(YOL_SOURCE_DIR) + "/tests/selftest/duxztxnext.log");
  ASSERT_TRUE(golden) << "the golden log is missing";
  std::stringstream want;
  want << golden.rdbuf();
  const std::string got = log_.substr(log_.find("ztxnext: string="));
  EXPECT_EQ(got, want.str());
}

}  // namespace
}  // namespace testing_support
