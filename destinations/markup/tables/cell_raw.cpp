/*
 * Works out what a markup cell reports of a raw double: the value is widened if it was stored
 * short, then checked for a missing value, and only a value that is present goes on to be encoded.
 * Cells where neither type is a double get three empty texts.
 */
#include "destinations/markup/tables/cell_raw.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/formats/format_values.h"
#include "host/formats/formats.h"
#include "hostcm/base64.h"

namespace {
constexpr int32_t kDouble = 5;
constexpr int32_t kDoubleBytes = 8;
}  // namespace

char markup_missing_letter(double value) {
  const auto bits = std::bit_cast<uint64_t>(value);
  if ((bits >> 48) != 0xFFFF) return 0;
  const auto third = static_cast<uint8_t>(bits >> 40);
  if (third == 0xFF) return '_';
  if (third == 0xFE) return '.';
  // The signed reading makes the letters rise as the byte falls: 0xFD is -3, and 62 + 3 is 65,
  // 'A'.
  return static_cast<char>(62 - static_cast<int8_t>(third));
}

bool markup_cell_raw_told(int32_t type, int32_t unformatted_type) {
  return type == kDouble || unformatted_type == kDouble;
}

CellRaw markup_cell_raw(int32_t type, int32_t unformatted_type, const void* raw, int32_t width, bool encode) {
  CellRaw out;
  if (!markup_cell_raw_told(type, unformatted_type)) return out;
  if (!raw) {
    const char letter = markup_missing_letter(host_missing_value('.'));
    out.missing.assign(1, letter);
    return out;
  }
  double value = 0;
  if (width == kDoubleBytes)
    std::memcpy(&value, raw, sizeof value);
  else
    value = wzrftrc(raw, width);
  const int32_t wanted = std::max(width, 0);
  if (const char letter = markup_missing_letter(value)) {
    out.missing.assign(1, letter);
    // The raw value holds its width in bytes, a double's 8 at most.
    const int32_t source = width >= 1 && width <= kDoubleBytes ? width : kDoubleBytes;
    const int32_t held = std::min(wanted, source);
    // These are the bytes as stored, not put in big-endian order: a width of 3 keeps 3 of them.
    out.kept.assign(static_cast<const char*>(raw), static_cast<size_t>(held));
    return out;
  }
  if (!encode) return out;
  // Fixing the byte order first makes the text the same on every host.
  const uint64_t portable = be::to_big(std::bit_cast<uint64_t>(value));
  char text[100];
  int32_t length = 0;
  if (encode_base64(&portable, kDoubleBytes, text, sizeof text, &length, 0) == 0)
    out.rawvalue.assign(text, static_cast<size_t>(length));
  // A width of 8 keeps the first 8 of the 12 characters.
  out.kept = out.rawvalue.substr(0, static_cast<size_t>(wanted));
  return out;
}
