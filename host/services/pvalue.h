// Probability values in a fixed-width field: a value too small for the
// field's decimals reads as a "less than" bound ("<.0001").
#pragma once
#include <cstdint>

// Writes `value` into `destination`, exactly the field's characters:
// - a width of 0 or less is 6; a width of 1 or 2 cannot hold a p-value: the
//   first `width` characters of "**" are written and the answer is 1; a width
//   above 32 blanks the whole field and writes the value in its first 32;
// - decimals d: the smaller of `decimals` and width - 2 when above 0, else
//   width - 2;
// - a missing value is written by the host's missing-value writer;
// - a negative value counts as 0; below 10**-d the field is right-aligned
//   "<.0...01" (d places); anything else is written as a w.d number.
// `destination` holds max(width, 6) characters. The answer is the writer's status.
int32_t zpvalue(double value, int32_t width, int32_t decimals, char* destination);
