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

// The powers of ten a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                   1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr int32_t kMostScaledDecimals = 22;
// Below this a scaled value's spacing is at most 1/8, so 0.5 lies on its grid.
constexpr double kScaledLimit = 0x1p49;

// |value|·10^decimals rounded to a whole number exactly as printf rounds the
// exact binary value (ties to even), when it is small enough; false otherwise.
// The product p is rounded, but its fraction p - n is exact and the error of p
// is at most half its spacing: only a fraction of exactly one half can round
// either way, and then the exact error (fma) decides.
bool scaled_whole(double value, int32_t decimals, uint64_t* whole) {
  if (decimals > kMostScaledDecimals) return false;
  const double magnitude = std::fabs(value);
  const double scaled = magnitude * kExactPowers[decimals];
  if (!(scaled < kScaledLimit)) return false;
  double n = std::nearbyint(scaled);
  if (std::fabs(scaled - n) == 0.5) {
    const double error = std::fma(magnitude, kExactPowers[decimals], -scaled);
    if (error != 0) n = error > 0 ? scaled + 0.5 : scaled - 0.5;
  }
  *whole = static_cast<uint64_t>(n);
  return true;
}

// "-12.50" from the whole number 1250 and two decimals.
int32_t scaled_digits(bool negative, uint64_t whole, int32_t decimals, char* out) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  auto length = static_cast<int32_t>(end - digits);
  char* at = out;
  if (negative) *at++ = '-';
  const int32_t integer = length - decimals;
  if (integer > 0) {
    std::memcpy(at, digits, static_cast<size_t>(integer));
    at += integer;
  } else {
    *at++ = '0';
  }
  if (decimals > 0) {
    *at++ = '.';
    if (integer < 0) {
      std::memset(at, '0', static_cast<size_t>(-integer));
      at += -integer;
    }
    const int32_t shown = std::min(length, decimals);
    std::memcpy(at, end - shown, static_cast<size_t>(shown));
    at += shown;
  }
  return static_cast<int32_t>(at - out);
}
}  // namespace

namespace fmtdigits {
int32_t fixed(double value, int32_t decimals, char* out) {
  decimals = std::clamp(decimals, 0, kMostDigitDecimals);
  if (by_printf(value)) return printf_digits("%.*f", value, decimals, out);
  if (std::fabs(value) < kExactWhole) {
    if (value == std::trunc(value)) return whole_digits(value, decimals, out);
    if (decimals == 0) return whole_digits(std::nearbyint(value), 0, out);
  }
  uint64_t whole = 0;
  if (scaled_whole(value, decimals, &whole)) return scaled_digits(std::signbit(value), whole, decimals, out);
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
