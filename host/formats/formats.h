// Numeric formats of the host: choosing decimals and widths for numbers,
// widening shortened doubles, and reading numbers from text.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// The best number of decimals for showing value in a field of width characters:
// as many as fit beside the integer part (a point and at least one decimal need
// two places), at most 15 significant digits' worth. The sign is not counted:
// callers leave room for it themselves. 0 when only the integer part fits (or
// for a missing or non-finite value); negative when not even that fits: then
// -d asks for the exponent form with d decimals, d = min(width - 7, 8), at least 1.
int32_t zpfmt(double value, int32_t width);

// Accumulates the room a column of values needs. mode 1: each value written with
// its own significant decimals (at most 15 significant digits); mode 0: with the
// given decimals; never more than 98. *widest grows to the most decimals any
// value needed, *width to the widest integer part (with its sign) plus a point
// and *widest decimals.
// Missing and non-finite values are skipped. Null outputs: st::bad_item.
Status zfmtv(double value, int32_t mode, int32_t decimals, int32_t* width, int64_t* widest);

// Widens a double kept in its shortened form: the `length` most significant
// bytes of the value (1 to 8; anything else means 8), in this machine's byte
// order, the lost low-order bytes taken as zeros.
double wzrftrc(const void* data, int32_t length);
// The reverse: keeps the `length` most significant bytes of value (1 to 8;
// anything else means 8) in this machine's byte order.
void wzcftrc(double value, void* data, int32_t length);

// Reads an integer from text: blanks, an optional sign, then digits up to the
// first other character; saturates at the int64 limits. 0 when no digit comes.
// *used (optional) gets the characters taken, 0 when there was no number.
int64_t wzrlchr(const char* text, int32_t length, int32_t* used = nullptr);
