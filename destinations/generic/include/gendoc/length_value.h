// Length values: a number, its unit and the text it was read from ("12pt",
// "50%", "1.5in"); `resolve_size` turns them into device units.
#pragma once
#include <cstdint>

#include "yol/include/string_manager.h"

struct Object;

namespace lunit {
constexpr int32_t none = 0;
constexpr int32_t pt = 1;
constexpr int32_t in = 2;
constexpr int32_t cm = 3;
constexpr int32_t px = 4;
constexpr int32_t percent = 5;  // "%" or "pct"
constexpr int32_t mm = 6;
constexpr int32_t spx = 7;
constexpr int32_t ex = 8;
constexpr int32_t em = 9;
constexpr int32_t pc = 10;
constexpr int32_t wt = 11;  // relative weight
}  // namespace lunit

struct LengthValue {
  double value;
  int32_t unit;
  StringHandle text;  // the number as written (with a string manager), or null
};

// Parses a length: the longest prefix of digits, "-", "." and an "E" followed
// by a digit, "-" or "."; the rest is the unit. A number that does not read
// gives 0 and the diagnostic "zifmn failed -- numbers may be flakey."; an empty
// text gives 0, no unit. Always answers 0.
int32_t get_size(const char* text, int32_t length, LengthValue* out, Object* string_manager);
// The text of a length: its own text when it has one (cut to the capacity),
// else "%g" and the unit's suffix. Answers the length written.
int32_t un_get_measure(const LengthValue* value, char* buffer, int32_t capacity, Object* string_manager = nullptr);
// A bare number; 0 when it does not read (with get_size's diagnostic).
double getDouble(const char* text, int32_t length);
