// The text splitter's rules, one case each: blanks, the split character, a
// cut at the width, delimiters (empty parts, one at the end), whole units,
// and the longest unit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/services/text_splitter.h"

namespace {

std::vector<std::string> pieces(int32_t flags, const char* text, int32_t width) {
  std::vector<std::string> out;
  int32_t state = 0;
  do {
    int32_t start = 0, end = 0, length = 0;
    ztxnext(flags, text, -1, width, &state, &start, &end, &length);
    out.emplace_back(text + start, static_cast<size_t>(length));
  } while (state >= 0 && out.size() < 100);
  return out;
}

struct SplitCase {
  int32_t flags;
  const char* text;
  int32_t width;
  std::vector<std::string> expected;
};

TEST(TextSplitter, PiecesByTheRules) {
  const SplitCase cases[] = {
      {0, "Split. This.", 7, {"Split.", "This."}},                      // before a blank
      {0, "one_two_three", 5, {"one_t", "wo_th", "ree"}},              // no point: cut at the width
      {'_', "one_two_three", 5, {"one_", "two_", "three"}},            // after the split character
      {ztx::delimited, "#A  #BB  #ONE", 3, {"A", "BB", "ONE"}},        // delimiters end pieces
      {ztx::delimited, "/'t'/ Value/", 6, {"'t'", "Value"}},           // none added by the last
      {ztx::delimited, "#a##b", 4, {"a", "", "b"}},                    // an empty part
      {ztx::delimited, "ZPMAT: a title", 80, {"ZPMAT: a title"}},      // a letter delimits nothing
      {ztx::whole_units, "abloddylong xy", 4, {"abloddylong", "xy"}},  // units stay whole
      {0, "", 5, {""}},
  };
  for (const SplitCase& c : cases) EXPECT_EQ(pieces(c.flags, c.text, c.width), c.expected) << c.text;
}

TEST(TextSplitter, LongestUnit) {
  EXPECT_EQ(ztxmtl(0, "Split. This.", -1), 6);
  EXPECT_EQ(ztxmtl('_', "one_Two_Three", -1), 5);
  EXPECT_EQ(ztxmtl(ztx::delimited, "#ab#cdef#", -1), 4);
  EXPECT_EQ(ztxmtl(0, "", -1), 0);
}

}  // namespace
