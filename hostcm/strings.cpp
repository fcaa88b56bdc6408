// Comparing, searching and measuring counted and blank-padded texts.
//
// The case-insensitive routines go through the host's upper-case table. The host
// runs in single-byte mode only; a multi-byte host would route wzsteqn, wzstcmn and
// the position search through its multi-byte text services instead.
#include "hostcm/strings.h"

#include <cstring>

#include "host/core/anchor.h"

namespace {
// A null text or a negative length reads as an empty text.
const uint8_t* bytes_of(const void* text, int32_t& length) {
  if (!text || length < 0) length = 0;
  return static_cast<const uint8_t*>(text);
}

uint8_t same(uint8_t byte) { return byte; }

// The 1-based position of the first difference, as if the shorter text were padded
// with blanks; negative when a sorts first. `fold` maps each byte before comparing.
template <typename Fold>
int32_t compare_padded(const void* a, int32_t length_a, const void* b, int32_t length_b,
                       Fold fold) {
  const uint8_t* pa = bytes_of(a, length_a);
  const uint8_t* pb = bytes_of(b, length_b);
  const int32_t longer = yol_max(length_a, length_b);
  for (int32_t i = 0; i < longer; ++i) {
    const uint8_t ca = fold(i < length_a ? pa[i] : uint8_t{' '});
    const uint8_t cb = fold(i < length_b ? pb[i] : uint8_t{' '});
    if (ca != cb) return ca < cb ? -(i + 1) : i + 1;
  }
  return 0;
}
}  // namespace

int32_t wzbcup(const void* a, const void* b, int32_t count) {
  if (!a || !b || count <= 0) return 0;
  const uint8_t* upper = host_anchor()->upper;
  const auto* pa = static_cast<const uint8_t*>(a);
  const auto* pb = static_cast<const uint8_t*>(b);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t diff = upper[pa[i]] - upper[pb[i]];
    if (diff != 0) return diff;
  }
  return 0;
}

int32_t wzsteqn(const void* a, int32_t length_a, const void* b, int32_t length_b) {
  bytes_of(a, length_a);
  bytes_of(b, length_b);
  if (length_a != length_b) return 0;
  return wzbcup(a, b, length_a) == 0 ? 1 : 0;
}

int32_t wzstcmn(const void* a, int32_t length_a, const void* b, int32_t length_b,
                int32_t multibyte_value) {
  // multibyte_value is only meaningful to the host's multi-byte comparison.
  static_cast<void>(multibyte_value);
  const uint8_t* upper = host_anchor()->upper;
  return compare_padded(a, length_a, b, length_b, [upper](uint8_t c) { return upper[c]; });
}

int32_t wzstcom(const void* a, int32_t length_a, const void* b, int32_t length_b) {
  return compare_padded(a, length_a, b, length_b, same);
}

int32_t wzstcsp(const void* data, int32_t count, const void* set, int32_t set_count) {
  const uint8_t* p = bytes_of(data, count);
  const uint8_t* s = bytes_of(set, set_count);
  bool member[256] = {};
  for (int32_t i = 0; i < set_count; ++i) member[s[i]] = true;
  for (int32_t i = 0; i < count; ++i)
    if (member[p[i]]) return i;
  return -1;
}

int32_t wzstnot(const void* data, int32_t count, uint8_t byte) {
  const uint8_t* p = bytes_of(data, count);
  for (int32_t i = 0; i < count; ++i)
    if (p[i] != byte) return i;
  return -1;
}

int32_t wzstpos(const void* data, int32_t count, uint8_t byte) {
  const uint8_t* p = bytes_of(data, count);
  for (int32_t i = 0; i < count; ++i)
    if (p[i] == byte) return i;
  return -1;
}

int32_t vzsetl(const void* data, int32_t count, uint8_t byte) { return wzstpos(data, count, byte); }

int32_t vzatl(uint8_t byte, const void* data, int32_t count) {
  return wzstnot(data, count, byte) < 0 ? 1 : 0;
}

int32_t wzstndx(const void* data, int32_t count, const void* text, int32_t text_length) {
  if (text_length < 0) text_length = wzstlen(static_cast<const char*>(text));
  if (text_length == 0) return 0;
  const uint8_t* p = bytes_of(data, count);
  const uint8_t* t = bytes_of(text, text_length);
  if (count <= 0 || text_length == 0) return -1;
  for (int32_t i = 0; i + text_length <= count; ++i)
    if (p[i] == t[0] && std::memcmp(p + i, t, static_cast<size_t>(text_length)) == 0) return i;
  return -1;
}

int32_t wzstlen(const char* text) {
  if (!text) return 0;
  const size_t n = std::strlen(text);
  return n > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(n);
}

int32_t wzstrip(const void* text, int32_t length) {
  const uint8_t* p = bytes_of(text, length);
  while (length > 0 && p[length - 1] == ' ') --length;
  return length;
}
