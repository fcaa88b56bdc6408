/*
 * Exercises the rules that turn any text into a valid name, in modes 0 to 4. One table sends each
 * text through zname, which rewrites the buffer in place, then checks the result with znamver and
 * compares it with znamfix. Further tests cover bad arguments, the option that picks the mode, and
 * the splitting of dotted names. The option is shared state, so its test resets the options before
 * and after.
 */
#include "host/core/narrowing.h"
#include "host/parsing/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/core/options.h"

namespace {

// Runs zname on the text followed by one blank of room, as callers do, and
// answers the name without its padding.
std::string made(int32_t mode, std::string text) {
  // The extra blank is the room a leading underscore needs: "1st" goes in as four bytes and comes
  // back as "_1st". Without it the last character would be pushed out.
  text.push_back(' ');
  int32_t n = zname(mode, text.data(), size32(text.size()));
  EXPECT_GE(n, 0);
  // A name that fills the whole buffer leaves nothing to search, which also answers npos and
  // passes.
  EXPECT_EQ(text.find_first_not_of(' ', static_cast<size_t>(n)), std::string::npos) << "not blank-padded";
  return text.substr(0, static_cast<size_t>(n));
}

struct Case {
  int32_t mode;
  const char* text;
  const char* name;
};

TEST(Names, EachModeMakesValidNames) {
  const Case cases[] = {
      {3, "Region", "Region"},
      {3, "sales 2024-Q1", "sales_2024_Q1"},
      {3, "  padded  ", "padded"},
      {3, "1st", "_1st"},
      {3, "_x9", "_x9"},
      {3, "caf\xc3\xa9", "caf__"},
      {3, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ", "abcdefghijklmnopqrstuvwxyzABCDEF"},
      {3, "   ", "_"},
      {0, "a b", "a_b"},
      {2, "Mixed case", "MIXED_CASE"},
      {1, "Population", "POPULATI"},
      {1, "9lives", "_9LIVES"},
      {4, " any name! ", " any name!"},
      {4, "   ", "_"},
      {4, "abcdefghijklmnopqrstuvwxyz 0123456789", "abcdefghijklmnopqrstuvwxyz 01234"},
  };
  for (const auto& c : cases) {
    std::string name = made(c.mode, c.text);
    EXPECT_EQ(name, c.name) << "mode " << c.mode << " text '" << c.text << "'";
    // A made name must be valid in its own mode, so making it again would change nothing. znamfix
    // gets the text without the extra blank and must still have room for the underscore.
    EXPECT_EQ(znamver(c.mode, name.data(), size32(name.size())), 1) << name;
    EXPECT_EQ(znamfix(c.mode, c.text), c.name);
  }
}

TEST(Names, ValidOnlyWhenMakingTheNameChangesNothing) {
  struct Check {
    int32_t mode;
    std::string text;
    int32_t valid;
  };
  // Trailing blanks count as padding, so "abc   " is valid, while a leading blank is refused in
  // mode 3 and kept in mode 4.
  const Check checks[] = {
      {3, "abc   ", 1}, {3, "a-b", 0},      {3, "2a", 0},   {3, " a", 0},   {3, "", 0},   {2, "ABC", 1},
      {2, "Abc", 0},    {1, "ABCDEFGH", 1}, {1, "ABCDEFGHI", 0}, {4, " a b", 1}, {4, "  ", 0}, {0, "x_1", 1},
  };
  for (const auto& c : checks)
    EXPECT_EQ(znamver(c.mode, c.text.data(), size32(c.text.size())), c.valid)
        << "mode " << c.mode << " '" << c.text << "'";
}

TEST(Names, NeverWritesPastTheTextAndRejectsBadArguments) {
  char field[4] = {'9', 'a', 'b', 'c'};
  EXPECT_EQ(zname(3, field, 4), 4);
  EXPECT_EQ(std::string(field, 4), "_9ab");

  char one[1] = {' '};
  EXPECT_EQ(zname(3, one, 1), 1);
  EXPECT_EQ(one[0], '_');

  char text[] = "abc";
  EXPECT_EQ(zname(5, text, 3), -1);
  EXPECT_EQ(zname(-1, text, 3), -1);
  EXPECT_EQ(zname(3, nullptr, 3), -1);
  EXPECT_EQ(zname(3, text, -1), -1);
  EXPECT_STREQ(text, "abc");
  // With no bytes at all there is no room even for the single underscore that a blank text
  // becomes.
  EXPECT_EQ(zname(3, text, 0), 0);
  EXPECT_EQ(znamver(7, "abc", 3), 0);
  EXPECT_EQ(znamfix(9, "abc"), "");
  EXPECT_EQ(zname_limit(1), 8);
  EXPECT_EQ(zname_limit(4), 32);
  EXPECT_EQ(zname_limit(6), 0);
}

TEST(Names, TheOptionChoosesTheMode) {
  // The one-character values pick modes 1 to 4; the others here give mode 0, the same as after a
  // reset.
  const std::pair<const char*, int32_t> cases[] = {
      {"V7", 0}, {"7", 3}, {"p", 2}, {"Upcase", 0}, {"6", 1}, {"ANY", 0}, {"n", 4}, {"", 0},
  };
  host_options_reset();
  EXPECT_EQ(zname_option_mode(), 0);
  for (const auto& [value, mode] : cases) {
    ASSERT_EQ(host_option_set("validvarname", value), 0);
    EXPECT_EQ(zname_option_mode(), mode) << value;
  }
  host_options_reset();
}

}  // namespace

TEST(Names, DottedNamesSplitIntoTheirLevels) {
  struct Case {
    const char* text;
    int32_t max_parts;
    std::vector<std::string> parts;  // empty: cannot be split
  };
  const Case cases[] = {
      {"work.templat", 2, {"work", "templat"}},
      {"member", 2, {"member"}},
      {"a.b.c", 4, {"a", "b", "c"}},
      {"a.b.c", 2, {}},
      {"library9.m", 2, {"library9", "m"}},
      {"library10.m", 2, {}},      // a library of nine characters
      {"lib.", 2, {}},             // an empty level
      {".m", 2, {}},
      {"lib.2nd", 2, {}},          // not a name
      {"", 2, {}},
      {"_x.m_1", 2, {"_x", "m_1"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string_view> parts;
    // A refused text must leave no parts behind, not even the good levels before the bad one.
    const int32_t r = znamdiv(c.text, c.max_parts, &parts);
    EXPECT_EQ(r, c.parts.empty() ? 1 : 0) << c.text;
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.parts) << c.text;
  }
}
