/*
 * Turns a double into fixed or exponent digits by the cheapest route that keeps printf's rounding.
 * For fixed text a small enough value is rounded to a scaled integer and written digit by digit;
 * failing that, whole numbers are written as integers and the rest goes to std::to_chars.
 * Non-finite values, and every value while the shared g_reference flag is set, go through snprintf
 * instead. The fast routes write no terminating null, so callers must go by the returned length.
 */
#include "host/formats/format_digits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int32_t kMostDigitDecimals = 98;
// Relaxed access is enough because the flag guards no other data.
std::atomic<bool> g_reference{false};

int32_t printf_digits(const char* form, double value, int32_t decimals, char* out) {
  const int n = std::snprintf(out, fmtdigits::kRoom, form, decimals, value);
  // snprintf answers the length it wanted, not what it wrote, so the result is capped at the room
  // less the terminator; an error counts as no text.
  return n < 0 ? 0 : std::min<int32_t>(n, fmtdigits::kRoom - 1);
}

// Below 2^53 every whole number is exact as an int64, and so is rounding to a
// whole number (ties to even, as printf rounds): such digits need no decimal
// expansion of the fraction, the costly part.
constexpr double kExactWhole = 9007199254740992.0;

int32_t whole_digits(double value, int32_t decimals, char* out) {
  char* at = out;
  // signbit also sees negative zero, which printf writes as "-0"; a test for value < 0 would lose
  // that sign.
  if (std::signbit(value)) *at++ = '-';
  // The conversion is exact only because fixed passes whole numbers below 2^53.
  at = std::to_chars(at, out + fmtdigits::kRoom, static_cast<int64_t>(std::fabs(value))).ptr;
  if (decimals > 0) {
    *at++ = '.';
    std::memset(at, '0', static_cast<size_t>(decimals));
    at += decimals;
  }
  return static_cast<int32_t>(at - out);
}

bool by_printf(double value) { return !std::isfinite(value) || g_reference.load(std::memory_order_relaxed); }

// "00" to "99", for writing digits two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the two digits of `pair` (0..99) before `at`; answers their start.
char* put_pair(char* at, uint64_t pair) {
  at -= 2;
  std::memcpy(at, &kDigitPairs[static_cast<size_t>(2 * pair)], 2);
  return at;
}
}  // namespace

namespace fmtdigits {
bool scaled_whole(double value, int32_t decimals, uint64_t* whole) {
  // round_scaled indexes its table of powers without a check, so decimals outside 0..22 must be
  // stopped here.
  if (by_printf(value) || decimals < 0 || decimals > kMostScaledDecimals) return false;
  return round_scaled(std::fabs(value), decimals, whole);
}

char* scaled_text_before(bool negative, uint64_t whole, int32_t decimals, char* end) {
  // Written from the last digit back, two at a time.
  char* at = end;
  if (decimals > 0) {
    // An odd count of decimals writes one digit singly, so the pairs that follow end exactly at
    // the point.
    if (decimals % 2 != 0) {
      *--at = static_cast<char>('0' + whole % 10);
      whole /= 10;
    }
    // The loop runs to the point's place, not until the number is used up, which supplies leading
    // zeros: 5 with two decimals writes "05", and the lines below add "." and "0".
    for (char* const point = end - decimals; at > point; whole /= 100) at = put_pair(at, whole % 100);
    *--at = '.';
  }
  for (; whole >= 100; whole /= 100) at = put_pair(at, whole % 100);
  if (whole >= 10) at = put_pair(at, whole);
  else *--at = static_cast<char>('0' + whole);
  if (negative) *--at = '-';
  return at;
}

int32_t scaled_text(bool negative, uint64_t whole, int32_t decimals, char* out) {
  // The length is known only once the first character is placed, so the text is built against the
  // end of a scratch buffer and then moved to the front of out.
  char text[kScaledRoom];
  char* const end = text + sizeof text;
  const char* at = scaled_text_before(negative, whole, decimals, end);
  const auto length = static_cast<int32_t>(end - at);
  std::memcpy(out, at, static_cast<size_t>(length));
  return length;
}

int32_t fixed(double value, int32_t decimals, char* out) {
  decimals = std::clamp(decimals, 0, kMostDigitDecimals);
  uint64_t whole = 0;
  // The integer holds only the magnitude, so the sign comes from value: -0.001 with two decimals
  // gives "-0.00", as printf does.
  if (scaled_whole(value, decimals, &whole)) return scaled_text(std::signbit(value), whole, decimals, out);
  if (by_printf(value)) return printf_digits("%.*f", value, decimals, out);
  if (std::fabs(value) < kExactWhole) {
    if (value == std::trunc(value)) return whole_digits(value, decimals, out);
    // This takes fractional values that were too large for the scaled route, from about 2^49 up to
    // 2^53.
    if (decimals == 0) return whole_digits(std::nearbyint(value), 0, out);
  }
  // The longest text is a sign, 309 digits, a point and 98 decimals, 409 characters, so kRoom
  // cannot run out.
  const auto r = std::to_chars(out, out + kRoom, value, std::chars_format::fixed, decimals);
  return static_cast<int32_t>(r.ptr - out);
}

int32_t exponent(double value, int32_t decimals, char* out) {
  decimals = std::clamp(decimals, 0, kMostDigitDecimals);
  if (by_printf(value)) return printf_digits("%.*E", value, decimals, out);
  const auto r = std::to_chars(out, out + kRoom, value, std::chars_format::scientific, decimals);
  const auto n = static_cast<int32_t>(r.ptr - out);
  std::replace(out, out + n, 'e', 'E');
  return n;
}

void use_reference(bool on) { g_reference.store(on, std::memory_order_relaxed); }

bool reference_in_use() { return g_reference.load(std::memory_order_relaxed); }
}  // namespace fmtdigits
