// zatoi: a small decimal parser for numbers in device entries and options.
#pragma once
#include <cstdint>

namespace zatoi_st {
constexpr int32_t converted = 0;
constexpr int32_t no_digits = 1;
constexpr int32_t sign_only = 2;    // a sign without digits after it
constexpr int32_t overflow = 3;     // beyond a signed 32-bit value; the value is 0
}  // namespace zatoi_st

// Reads a decimal number from text (length bytes, or up to a zero byte when
// length is -1): leading blanks are skipped; with allow_sign one "-" or "+" is
// taken and blanks after it are skipped (without it a sign ends the reading);
// digits are read up to the first other character. *position is where reading
// stopped, *value the number (negated after "-").
int32_t zatoi(const char* text, int32_t length, int32_t allow_sign, int32_t* position, int32_t* value);
