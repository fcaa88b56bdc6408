// Sizes and rules: a style length with its unit in device units
// (resolve_size), the same for a length written as text (get_measure), and
// which rules (cell borders) a cell or column draws on each side (get_rules).
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/length_value.h"
#include "destinations/generic/include/gendoc/page_globals.h"

// Rule side bits.
namespace rule {
constexpr int32_t first = 0x1, second = 0x2, left = 0x4, right = 0x8;
constexpr int32_t no_first = 0x10, no_second = 0x20, no_left = 0x40, no_right = 0x80;
}  // namespace rule

constexpr int32_t kPercentFlag = 0x100;  // get_measure: the text was a percentage

// Device units (a double) of a length. `reference`: the length a percentage
// is of; 0 the current minipage's width (its height when the width is
// negative), negative the minipage's height. Without page globals the
// resolution is 100 and the reference 500 (0) or 700 (negative).
double resolve_size(PageGlobals* g, const LengthValue& length, int32_t reference);
// A length written as text, in device units: percentages truncated (flag
// kPercentFlag set), other units rounded to the nearest.
int32_t get_measure(PageGlobals* g, const char* text, int32_t length, int32_t reference, int32_t* flags);
// The rule flags of position flags `a`, rules setting `s` and side selector `m`.
int32_t get_rules(int32_t a, int32_t s, int32_t m);
