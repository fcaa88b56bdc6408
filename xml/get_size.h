// Sizes a data step writes as text ("12pt", "1.5in", "50%"): the number and
// its unit, as the size items of layouts carry them.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "yol/include/string_manager.h"

namespace size_unit {
constexpr int32_t none = 0, pt = 1, in = 2, cm = 3, px = 4, percent = 5, mm = 6, spx = 7, ex = 8, em = 9, pc = 10;
}

// A size item's record (type 7 items point at one, or at an array of them).
struct SizeRecord {
  double value;
  int32_t unit;
  StringHandle number;  // the numeric part's text, when a string manager was given
};

// Reads a size: the numeric part is the longest prefix of digits, "-", "."
// and "E" (either case) when a digit, "-" or "." follows it; the rest, folded
// to lower case, is the unit. A numeric part that does not read as a number
// gives 0 (and a diagnostic line); so does an empty one ("+5pt").
SizeRecord get_size(std::string_view text, Object* strings);
