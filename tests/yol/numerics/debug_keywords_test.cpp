#include "yol/numerics/debug_keywords.h"

#include <gtest/gtest.h>

#include "host/core/options.h"

namespace {
class DebugKeywords : public ::testing::Test {
 protected:
  void TearDown() override { host_options_reset(); }
  static int32_t level(const char* option, const char* keyword) {
    EXPECT_EQ(host_option_set("DEBUG", option), 0);
    return zbugi(keyword);
  }
};

TEST_F(DebugKeywords, WordsSwitchKeywordsOnAtTheirLevel) {
  struct Case {
    const char* option;
    const char* keyword;
    int32_t level;
  };
  const Case cases[] = {
      {"ist=2 other", "IST", 2},
      {"other IS*", "IST", 1},
      {"ISTX", "IST", 0},
      {"", "IST", 0},
      {"   ", "IST", 0},
      {"ist", "IST", 1},
      {"IST IST=3", "IST", 3},        // the last matching word decides
      {"IST=3 ist=0", "IST", 0},      // ... even to switch it off
      {"IST=3 ISTX", "IST", 3},       // a word that does not match changes nothing
      {"IST=x", "IST", 1},            // no number after "=": level 1
      {"IS*X", "IST", 0},             // "*" followed by a name character
      {"*", "YOL_INHERIT", 1},
      {"yol_inh", "YOL_INHERIT", 0},  // a shorter word is no abbreviation
      {"formats\ttagset_where", "tagset_where", 1},
      {"bidebug", "-bidebug", 1},     // a leading "-" of the keyword is dropped
      {"bidebug", "- bidebug", 1},
      {"-bidebug", "-bidebug", 0},
      {"IST", "", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(level(c.option, c.keyword), c.level) << '"' << c.option << "\" for " << c.keyword;
}

TEST_F(DebugKeywords, AnOptionNeverSetIsOff) { EXPECT_EQ(zbugi("IST"), 0); }

TEST_F(DebugKeywords, OnlyTheFirst1024CharactersCount) {
  std::string option(1019, ' ');
  option += "IST=25";
  EXPECT_EQ(level(option.c_str(), "IST"), 2);  // the word is cut to IST=2
  std::string far(1030, ' ');
  far += "IST";
  EXPECT_EQ(level(far.c_str(), "IST"), 0);
}
}  // namespace
