// Comparing, searching and measuring counted texts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hostcm/strings.h"

namespace {
// One row shape for three functions. What expected means depends on the test: 1 or 0 for equality,
// a signed one-based position for blank-padded comparison, and a zero-based position or -1 for the
// search.
struct CompareCase {
  const char* a;
  int32_t length_a;
  const char* b;
  int32_t length_b;
  int32_t expected;
};

// Copies a text into a heap buffer of exactly its length, so reading past it is caught.
std::vector<char> exact(const char* text, size_t length) {
  return std::vector<char>(text, text + length);
}

TEST(TextCompare, EqualIgnoringCaseNeedsEqualLengths) {
  const CompareCase cases[] = {
      {"abc", 3, "ABC", 3, 1},  {"abc", 3, "ABC ", 4, 0}, {"abd", 3, "ABC", 3, 0},
      {"", 0, "", 0, 1},        {nullptr, 0, "", 0, 1},    {"aB\xe9", 3, "Ab\xe9", 3, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wzsteqn(c.a, c.length_a, c.b, c.length_b), c.expected) << c.a << " / " << c.b;
}

TEST(TextCompare, BlankPaddedComparisonGivesSignedPosition) {
  const CompareCase cases[] = {
      {"abc", 3, "ABC  ", 5, 0},   // trailing blanks do not count
      {"abc", 3, "ABCD", 4, -4},   // blank sorts before D
      {"ABCD", 4, "abc", 3, 4},
      {"abd", 3, "ABC", 3, 3},
      {"ab", 2, "ab\x01", 3, 3},   // blank sorts after 0x01
      {"\xe9", 1, "a", 1, 1},      // bytes compare unsigned
      {nullptr, 0, "  ", 2, 0},
  };
  // The size of the result is the one-based place of the first difference and the sign tells which
  // text sorts higher. For "abc" against "ABCD" the blank that pads byte 4 is below 'D', which
  // gives -4.
  for (const auto& c : cases) {
    // The helper builds a range from the pointer, so a null text is copied as "" here and the null
    // itself is passed on in the call below.
    auto a = exact(c.a ? c.a : "", static_cast<size_t>(c.length_a));
    auto b = exact(c.b, static_cast<size_t>(c.length_b));
    EXPECT_EQ(wzstcmn(c.a ? a.data() : nullptr, c.length_a, b.data(), c.length_b), c.expected)
        << c.b;
  }
}

// This comparison answers only 1, 0 or -1. It pads with blanks like the one above, and a null text
// counts as empty even when its length says 4.
TEST(TextCompare, RawComparisonKeepsCaseAndTakesNullAsEmpty) {
  EXPECT_EQ(wzstcom("abc", 3, "ABC", 3), 1);
  EXPECT_EQ(wzstcom("ABC", 3, "abc", 3), -1);
  EXPECT_EQ(wzstcom("abc", 3, "abc  ", 5), 0);
  EXPECT_EQ(wzstcom(nullptr, 4, "  ", 2), 0);
  EXPECT_EQ(wzstcom("x", 1, nullptr, 0), 1);
}

TEST(TextCompare, ByteComparisonThroughUpperCase) {
  EXPECT_EQ(wzbcup("aBc", "AbC", 3), 0);
  EXPECT_EQ(wzbcup("abc", "ABD", 3), 'C' - 'D');
  // The count ends the comparison before 'z' and 'D' are reached, and a count of 0 finds nothing
  // different.
  EXPECT_EQ(wzbcup("abz", "ABD", 2), 0);
  EXPECT_EQ(wzbcup("a", "b", 0), 0);
}

TEST(TextSearch, BytePositions) {
  EXPECT_EQ(wzstcsp("hello, world", 12, ",;", 2), 5);
  EXPECT_EQ(wzstcsp("hello", 5, ",;", 2), -1);
  EXPECT_EQ(wzstcsp(nullptr, 5, ",", 1), -1);
  EXPECT_EQ(wzstnot("   x", 4, ' '), 3);
  EXPECT_EQ(wzstnot("    ", 4, ' '), -1);
  EXPECT_EQ(wzstpos("abcb", 4, 'b'), 1);
  EXPECT_EQ(wzstpos("abcb", 4, 'z'), -1);
  EXPECT_EQ(vzsetl("abcb", 4, 'c'), 2);
  // The result is 1 when every byte equals the given one, so an empty text with no bytes to
  // contradict it also gives 1.
  EXPECT_EQ(vzatl(' ', "   ", 3), 1);
  EXPECT_EQ(vzatl(' ', "  x", 3), 0);
  EXPECT_EQ(vzatl(' ', nullptr, 0), 1);
}

TEST(TextSearch, SubtextPosition) {
  // A pattern length of -1 means that the pattern is terminated and gets measured. A pattern of
  // length 0 is found at 0, while empty data or a pattern longer than the data gives -1.
  const CompareCase cases[] = {
      {"abcabc", 6, "ca", 2, 2},  {"abcabc", 6, "abc", 3, 0}, {"abc", 3, "bc", -1, 1},
      {"abc", 3, "x", 0, 0},      {"", 0, "a", 1, -1},        {"ab", 2, "abc", 3, -1},
      {"abab", 4, "bb", 2, -1},   {"abc", 3, "c", 1, 2},
  };
  for (const auto& c : cases) {
    auto data = exact(c.a, static_cast<size_t>(c.length_a));
    EXPECT_EQ(wzstndx(data.data(), c.length_a, c.b, c.length_b), c.expected)
        << c.a << " / " << c.b;
  }
}

TEST(TextMeasure, LengthAndTrailingBlanks) {
  EXPECT_EQ(wzstlen(nullptr), 0);
  EXPECT_EQ(wzstlen("abc"), 3);
  EXPECT_EQ(wzstrip("ab  ", 4), 2);
  // Only blanks at the end are dropped; the leading and inner ones still count.
  EXPECT_EQ(wzstrip(" a b", 4), 4);
  EXPECT_EQ(wzstrip("    ", 4), 0);
  EXPECT_EQ(wzstrip(nullptr, 4), 0);
}
}  // namespace
