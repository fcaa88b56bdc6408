#include "host/formats/formats.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "host/formats/format_digits.h"

namespace {
constexpr int32_t kSignificant = 15;  // decimal digits a double holds exactly
constexpr int32_t kMostDecimals = 98;

bool missing(double v) { return (std::bit_cast<uint64_t>(v) >> 48) == 0xFFFFu; }

// Length of |value| written with `decimals` decimals (sign not counted).
int32_t fixed_length(double magnitude, int32_t decimals) {
  char buffer[fmtdigits::kRoom];
  return fmtdigits::fixed(magnitude, decimals, buffer);
}

// Digits of a value rounded to a whole number, counted without writing them
// when the whole number is modest.
int32_t integer_digits(double magnitude) {
  uint64_t whole = 0;
  if (!fmtdigits::scaled_whole(magnitude, 0, &whole)) return fixed_length(magnitude, 0);
  int32_t digits = 1;
  for (; whole >= 10; whole /= 10) ++digits;
  return digits;
}

// Decimals a value needs to show its significant digits (trailing zeros dropped).
int32_t significant_decimals(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificant - 1, std::fabs(value));
  const char* e = std::strchr(buffer, 'e');
  if (!e) return 0;
  int exponent = std::atoi(e + 1);
  // Digits kept: the leading one, then those after the point up to the last non-zero.
  int32_t digits = 1;
  for (const char* p = e - 1; p > buffer && *p != '.'; --p) {
    if (*p != '0') {
      digits = static_cast<int32_t>(p - buffer);  // "d." takes two places, so p - buffer
      break;
    }
  }
  return std::max(0, digits - 1 - exponent);
}
}  // namespace

int32_t zpfmt(double value, int32_t width) {
  if (width <= 0 || missing(value) || !std::isfinite(value)) return 0;
  const double magnitude = std::fabs(value);
  const int32_t digits = integer_digits(magnitude);
  if (digits > width) return -std::max(1, std::min(width - 7, 8));
  // The digits were counted after rounding to a whole number, and a value
  // rounded to any decimals has no more integer digits than that (9.99 counts
  // two, as "10.0" has), so the text with these decimals always fits.
  return std::max(0, std::min(width - digits - 1, std::max(0, kSignificant - digits)));
}

Status zfmtv(double value, int32_t mode, int32_t decimals, int32_t* width, int64_t* widest) {
  if (!width || !widest) return st::bad_item;
  if (missing(value) || !std::isfinite(value)) return 0;
  const int32_t places = std::clamp(mode == 1 ? significant_decimals(value) : decimals, 0, kMostDecimals);
  const int32_t whole = fixed_length(std::fabs(value), places);
  const int32_t integer = (places > 0 ? whole - places - 1 : whole) + (std::signbit(value) ? 1 : 0);
  const int64_t before = std::max<int64_t>(*widest, 0);
  const int64_t after = std::max<int64_t>(before, places);
  // The width already holds room for `before` decimals; widen that room to `after`.
  int64_t grown = *width + (after - before) + (before == 0 && after > 0 ? 1 : 0);
  int64_t needed = integer + (after > 0 ? after + 1 : 0);
  *width = static_cast<int32_t>(std::min<int64_t>(std::max(grown, needed), std::numeric_limits<int32_t>::max()));
  *widest = after;
  return 0;
}

double wzrftrc(const void* data, int32_t length) {
  if (length <= 0 || length > 8) length = 8;
  if (!data) return 0.0;
  const auto* p = static_cast<const unsigned char*>(data);
  uint64_t top = 0;
  for (int32_t i = 0; i < length; ++i) {
    int32_t k = std::endian::native == std::endian::little ? length - 1 - i : i;
    top = (top << 8) | p[k];
  }
  return std::bit_cast<double>(top << (8 * (8 - length)));
}

void wzcftrc(double value, void* data, int32_t length) {
  if (length <= 0 || length > 8) length = 8;
  if (!data) return;
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  auto* p = static_cast<unsigned char*>(data);
  for (int32_t i = 0; i < length; ++i) {
    const int32_t k = std::endian::native == std::endian::little ? length - 1 - i : i;
    p[k] = static_cast<unsigned char>(bits >> (8 * (7 - i)));
  }
}

int64_t wzrlchr(const char* text, int32_t length, int32_t* used) {
  if (used) *used = 0;
  if (!text || length <= 0) return 0;
  int32_t i = 0;
  while (i < length && text[i] == ' ') ++i;
  bool negative = false;
  if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const int32_t first = i;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
  }
  if (i == first) return 0;
  if (used) *used = i;
  if (!negative) return static_cast<int64_t>(magnitude);
  return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                           : -static_cast<int64_t>(magnitude);
}
