// The text-splitter case: sixteen texts, each cut at a range of widths, with
// and without the flag that keeps units whole; every piece goes to the log
// between "*" marks, with the length the splitter reports for the whole text
// and the longest piece it produced.
#include <algorithm>
#include <string>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/services/print_line.h"
#include "host/services/text_splitter.h"
#include "hostcm/strings.h"
#include "selftest/dux_cases.h"

namespace {
struct SplitCase {
  int32_t flags;
  int32_t first_width;
  int32_t end_width;  // not included
  const char* text;
};

const SplitCase kCases[] = {
    {ztx::delimited, 2, 5, "#A  #BB  #ONE  #TWEE  #THREE "},
    {ztx::delimited, 2, 5, "#a0#a1 #a2  #a3   #a4    #a5     #"},
    {ztx::delimited, 2, 5, "#0b0# 1b1 #  b2  #   b3   #    b4    #     b5     #"},
    {0, 2, 7, "Split.This."},
    {0, 2, 7, "Split. This."},
    {0, 2, 7, "abloddylongstringwithnobreaks"},
    {0, 12, 17, "Some even dangier Label. Longer too."},
    {ztx::delimited, 4, 7, "/'t'/ Value"},
    {ztx::delimited, 4, 7, "/'t'/ Value/"},
    {0, 2, 7, "oneTwoThreeFourFiveSix"},
    {0, 2, 7, "one_Two_Three_Four_Five_Six"},
    {'_', 2, 7, "one_Two_Three_Four_Five_Six"},
    {'_', 2, 7, "one_two_three_four_five_six"},
    {0, 4, 8, "array[0]"},
    {ztx::delimited, 4, 8, "/array[0]/array{1}/array(0)"},
    {0, 31, 34, "F(P234567890123456789012345678901z(X134567890123456789012345678901z))"},
};

// One width: the pieces on one line, then the two lengths.
void split_at(const SplitCase& c, int32_t flags, int32_t length, int32_t width, bool whole) {
  const int32_t mtl = ztxmtl(flags, c.text, length);
  xpslog("  ...  %sallow=%d split=*", whole ? "ZTXMAX " : "", width);
  int32_t state = 0, longest = 0;
  do {
    int32_t start = 0, end = 0, piece = 0;
    ztxnext(flags, c.text, length, width, &state, &start, &end, &piece);
    xpfmtc(c.text + start, piece);
    xpfmtc("*", 1);
    longest = std::max(longest, wzstrip(c.text + start, piece));
  } while (state >= 0);
  const std::string lengths = " mtl=" + std::to_string(mtl) + " mtl2=" + std::to_string(longest);
  xpfmtc(lengths.data(), size32(lengths.size()));
  xpoflsh(0);
}
}  // namespace

Status dux_ztxnext(const CaseCall&) {
  xpselec(0, -1);
  for (const SplitCase& c : kCases) {
    const int32_t length = wzstlen(c.text);
    xpslog("ztxnext: string=%.*s", static_cast<int>(length), c.text);
    if (c.flags & ztx::split_char_mask) xpslog("ztxnext: split='%c'", static_cast<char>(c.flags & ztx::split_char_mask));
    for (int pass = 1; pass <= 2; ++pass)
      for (int32_t w = c.first_width; w < c.end_width; ++w)
        split_at(c, pass == 2 ? c.flags | ztx::whole_units : c.flags, length, w, pass == 2);
    xpoflsh(0);
  }
  xpselec(0, 0);
  return 0;
}
