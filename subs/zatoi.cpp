/*
 * Parses in one left-to-right scan bounded by n, so text passed with a length needs no terminator;
 * null text reads as empty.
 */
#include "subs/zatoi.h"

#include <cstring>

int32_t zatoi(const char* text, int32_t length, int32_t allow_sign, int32_t* position, int32_t* value) {
  const int32_t n = !text ? 0 : length < 0 ? static_cast<int32_t>(std::strlen(text)) : length;
  int32_t i = 0;
  auto skip_blanks = [&] {
    while (i < n && text[i] == ' ') ++i;
  };
  skip_blanks();
  bool negative = false, signed_ = false;
  if (allow_sign && i < n && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    signed_ = true;
    ++i;
    skip_blanks();
  }
  // The negative side reaches one further: "-2147483648" converts, "2147483648" overflows.
  const int64_t limit = negative ? 2147483648LL : 2147483647LL;
  int64_t v = 0;
  int32_t digits = 0;
  bool too_big = false;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    // Past the limit v stays frozen, so a long digit run can't overflow it, yet the loop still
    // moves i beyond every digit.
    if (!too_big) v = v * 10 + (text[i] - '0');
    if (v > limit) too_big = true;
  }
  if (position) *position = i;
  int32_t status = zatoi_st::converted;
  if (digits == 0) status = signed_ ? zatoi_st::sign_only : zatoi_st::no_digits;
  else if (too_big) status = zatoi_st::overflow;
  // Negating in 64 bits keeps 2147483648 representable until the cast.
  if (value) *value = status == zatoi_st::converted ? static_cast<int32_t>(negative ? -v : v) : 0;
  return status;
}
