// The values the table adapter writes into its row buffer: numbers the model
// sends as text or as the Base64 of their bytes, and character values cut to
// their column.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "hostcm/base64.h"
#include "report/table_adapter.h"

namespace {
// The model encodes a double as its eight bytes, least significant first,
// whatever machine it runs on.
constexpr int32_t kDoubleBytes = 8;
// The longest Base64 text taken: more is no double anyway.
constexpr size_t kMostBase64 = 256;

double from_little_endian(const uint8_t* bytes) {
  uint64_t bits = 0;
  for (int32_t i = kDoubleBytes - 1; i >= 0; --i) bits = (bits << 8) | bytes[i];
  return std::bit_cast<double>(bits);
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}
}  // namespace

ValueEncoding value_encoding(std::string_view name) {
  if (name == "Text") return ValueEncoding::text;
  if (name == "Base64") return ValueEncoding::base64;
  return ValueEncoding::other;
}

Decoded decode_numeric(ValueEncoding encoding, std::string_view text, double* value) {
  if (encoding == ValueEncoding::text) {
    const std::string number(trimmed(text));
    if (number.empty()) return Decoded::unreadable;
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    if (end != number.c_str() + number.size()) return Decoded::unreadable;
    *value = v;
    return Decoded::read;
  }
  if (encoding != ValueEncoding::base64) return Decoded::unreadable;
  if (text.size() > kMostBase64) return Decoded::wrong_length;
  std::array<uint8_t, kMostBase64 / 4 * 3 + 4> bytes{};
  int32_t count = 0;
  if (decode_base64(text.data(), size32(text.size()), bytes.data(), size32(bytes.size()),
                    &count) != 0)
    return Decoded::unreadable;
  if (count != kDoubleBytes) return Decoded::wrong_length;
  *value = from_little_endian(bytes.data());
  return Decoded::read;
}

bool read_numeric(TableAdapterData* d, ValueEncoding encoding, std::string_view text, double* value) {
  const Decoded r = decode_numeric(encoding, text, value);
  if (r == Decoded::wrong_length && !d->length_noted) {
    d->length_noted = 1;
    xpslog("%2zA numeric value of the report model is not the Base64 of 8 bytes; it is left missing.");
  }
  return r == Decoded::read;
}

int32_t put_character_value(std::string_view text, char* column, int32_t width) {
  if (!column || width <= 0) return 0;
  const auto n = static_cast<int32_t>(std::min(text.size(), static_cast<size_t>(width)));
  if (n > 0) std::memcpy(column, text.data(), static_cast<size_t>(n));
  if (n == width) return n;
  column[n] = '\0';
  std::memset(column + n + 1, ' ', static_cast<size_t>(width - n - 1));
  return n;
}
