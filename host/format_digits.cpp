#include "host/format_digits.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {
constexpr int32_t kMostDigitDecimals = 98;
std::atomic<bool> g_reference{false};

int32_t printf_digits(const char* form, double value, int32_t decimals, char* out) {
  const int n = std::snprintf(out, fmtdigits::kRoom, form, decimals, value);
  return n < 0 ? 0 : std::min<int32_t>(n, fmtdigits::kRoom - 1);
}

// Below 2^53 every whole number is exact as an int64, and so is rounding to a
// whole number (ties to even, as printf rounds): such digits need no decimal
// expansion of the fraction, the costly part.
constexpr double kExactWhole = 9007199254740992.0;

int32_t whole_digits(double value, int32_t decimals, char* out) {
  char* at = out;
  if (std::signbit(value)) *at++ = '-';
  at = std::to_chars(at, out + fmtdigits::kRoom, static_cast<int64_t>(std::fabs(value))).ptr;
  if (decimals > 0) {
    *at++ = '.';
    std::memset(at, '0', static_cast<size_t>(decimals));
    at += decimals;
  }
  return static_cast<int32_t>(at - out);
}

bool by_printf(double value) { return !std::isfinite(value) || g_reference.load(std::memory_order_relaxed); }
}  // namespace

namespace fmtdigits {
int32_t fixed(double value, int32_t decimals, char* out) {
  decimals = std::clamp(decimals, 0, kMostDigitDecimals);
  if (by_printf(value)) return printf_digits("%.*f", value, decimals, out);
  if (std::fabs(value) < kExactWhole) {
    if (value == std::trunc(value)) return whole_digits(value, decimals, out);
    if (decimals == 0) return whole_digits(std::nearbyint(value), 0, out);
  }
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
}  // namespace fmtdigits
