// The yol group's dispatch: a word, then nothing or one digit; names that fit
// no case are a note and no failure. Cases that need no output manager show
// which one ran.
#include "host/parsing/macros.h"
#include "host/parsing/tokens.h"
#include "selftest_fixture.h"

namespace testing_support {
namespace {

struct YolName {
  const char* name;
  const char* line;  // a line only that case (or the dispatcher's note) writes
};

constexpr char kDunno[] = "NOTE: hmmmm. dunno bout this test.";
constexpr char kStyle[] = "Sorry. No style named 'TestStyle'.";

TEST_F(SelftestTest, YolWordAndDigitPickTheCase) {
  const YolName cases[] = {
      // The word alone runs its first case; for "table" that is table2.
      {"yolstyle", kStyle},
      {"yolstyle1", kStyle},
      {"YOLStyle1", kStyle},
      // Digits the word has no case for, two digits, a letter after the word.
      {"yoltable1", kDunno},
      {"yoltable7", kDunno},
      {"yolnote2", kDunno},
      {"yolstring4", kDunno},
      {"yolstring12", kDunno},
      {"yolstringx", kDunno},
      {"yolstyle0", kDunno},
      // No word at all, and a word that only begins like one.
      {"yol", kDunno},
      {"yolstyl", kDunno},
      {"yolfoo", kDunno},
  };
  for (const YolName& c : cases) {
    log_.clear();
    run(c.name);
    EXPECT_TRUE(has_line(c.line)) << c.name << "\n" << log_;
    // The dispatcher's note is no failure of the case.
    EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << c.name << "\n" << log_;
  }
}

TEST_F(SelftestTest, PerfPrintsItsTimesAndNeverFails) {
  run("yolperf");
  const auto ends = lines_with("End loop: ");
  ASSERT_EQ(ends.size(), 3u) << log_;
  for (const std::string& l : ends) EXPECT_NE(l.find(" milliseconds"), std::string::npos) << l;
  EXPECT_TRUE(has_line("Beginning inheritance loop (method not found): 2000000 methods")) << log_;
  EXPECT_TRUE(lines_with("NOTE: Test '").empty()) << log_;
}

TEST_F(SelftestTest, PerfTwoNeedsItsElementCount) {
  // Without NUMITEMS the case cannot size its chain: a failure, reported.
  run("yolperf2");
  EXPECT_TRUE(has_line("NOTE: Test 'yolperf2' returned a non zero RC.")) << log_;
  EXPECT_TRUE(lines_with("Beginning chain loop").empty()) << log_;
}

}  // namespace
}  // namespace testing_support
