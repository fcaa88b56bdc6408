/*
 * Checks a table of named text values and the replacement of &name references in a text. Values go
 * in by macro_put or the xjsym calls, which share one table, and come out by name or through
 * macro_substitute. That makes a single pass over the text and lists the references it could not
 * resolve. The table outlives a test, so the fixture clears it before and after each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/parsing/macros.h"
#include "host/parsing/tokens.h"

namespace {
class Macros : public ::testing::Test {
 protected:
  void SetUp() override {
    host_macros_reset();
    ASSERT_EQ(macro_put("who", "the team"), 0);
    ASSERT_EQ(macro_put("EXT", "html"), 0);
  }
  void TearDown() override { host_macros_reset(); }
};

TEST_F(Macros, NamesMatchWithoutRegardToCase) {
  std::string value;
  EXPECT_TRUE(macro_get("WHO", &value));
  EXPECT_EQ(value, "the team");
  EXPECT_EQ(macro_put("Who", ""), 0);  // replaced, and an empty value is a value
  EXPECT_TRUE(macro_get("who", &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(macro_get("nobody", &value));
}

TEST_F(Macros, NamesAndValuesAreChecked) {
  // The last name has 33 characters, one more than the longest accepted below.
  for (const char* bad : {"", "9x", "a-b", "a b", "abcdefghijabcdefghijabcdefghijabc"})
    EXPECT_EQ(macro_put(bad, "v"), macro::bad_name) << bad;
  EXPECT_EQ(macro_put("abcdefghijabcdefghijabcdefghijab", "v"), 0);  // 32 characters
  EXPECT_EQ(macro_put("_x1", std::string(macro::kMaxValueLength, 'v')), 0);
  EXPECT_EQ(macro_put("_x1", std::string(macro::kMaxValueLength + 1, 'v')), macro::too_long);
}

TEST_F(Macros, SubstitutesReferencesOutsideSingleQuotesAndComments) {
  struct Case {
    const char* text;
    const char* result;
  } cases[] = {
      {"title &who;", "title the team;"},
      {"x=&who.s", "x=the teams"},
      {"&Who..&ext", "the team.html"},
      {"\"by &WHO\" 'by &who'", "\"by the team\" 'by &who'"},
      {"a /* &who */ b", "a /* &who */ b"},
      {"& who &9 &&who", "& who &9 &the team"},
      {"&who&ext", "the teamhtml"},
  };
  // One dot right after a resolved reference ends the name and is dropped, so "&Who..&ext" keeps
  // only the second dot. An & with no name after it stays, which turns "&&who" into "&the team".
  for (const Case& c : cases) {
    std::vector<MacroReference> unresolved;
    EXPECT_EQ(macro_substitute(c.text, &unresolved), c.result) << c.text;
    EXPECT_TRUE(unresolved.empty()) << c.text;
  }
}

TEST_F(Macros, UnresolvedReferencesStayAndAreListed) {
  std::vector<MacroReference> unresolved;
  // An unresolved reference also keeps its dot. Names are listed in upper case with the offset of
  // their & in the original text: 2 for the first and 10 for the one after the quote.
  EXPECT_EQ(macro_substitute("a &nope. \"&Other\" &who", &unresolved), "a &nope. \"&Other\" the team");
  ASSERT_EQ(unresolved.size(), 2u);
  EXPECT_EQ(unresolved[0].name, "NOPE");
  EXPECT_EQ(unresolved[0].offset, 2u);
  EXPECT_EQ(unresolved[1].name, "OTHER");
  EXPECT_EQ(unresolved[1].offset, 10u);
}

TEST_F(Macros, ValuesAreNotScannedAgain) {
  // The value is a reference to itself, so scanning results again would never finish.
  ASSERT_EQ(macro_put("loop", "&loop"), 0);
  std::vector<MacroReference> unresolved;
  EXPECT_EQ(macro_substitute("&loop", &unresolved), "&loop");
  EXPECT_TRUE(unresolved.empty());
}

TEST_F(Macros, SymbolServices) {
  // Lengths are passed separately, and the blanks around 42 are kept as part of the value.
  EXPECT_EQ(xjsympc(xtanch(), "count", 5, " 42 ", 4, 70), 0);
  char* value = nullptr;
  int32_t length = 0;
  ASSERT_EQ(xjsymgc(xtanch(), "COUNT", 5, &value, &length, 78), 0);
  EXPECT_EQ(std::string(value), " 42 ");
  EXPECT_EQ(length, 4);
  // The text was handed over to the caller, who gives it back here.
  xjsymfr(value);
  EXPECT_EQ(xjsymgc(nullptr, "missing", 7, &value, &length, 78), macro::not_found);
  EXPECT_EQ(value, nullptr);
  double number = 0;
  // Reading as a number accepts the blanks around it.
  EXPECT_EQ(xjsymgn(nullptr, "count", 5, &number, 'N'), 0);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(xjsymgn(nullptr, "who", 3, &number, 'N'), macro::not_a_number);
  EXPECT_EQ(xjsympc(nullptr, "1x", 2, "v", 1, 70), macro::bad_name);
}
}  // namespace
