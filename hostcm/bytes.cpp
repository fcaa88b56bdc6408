// Byte-array replacement and translation, and the small number helpers.
#include <bit>

#include "host/core/anchor.h"
#include "host/core/letter_case.h"
#include "host/core/status.h"
#include "hostcm/strings.h"

void vzfdl(double value, double* array, int32_t count) {
  if (!array) return;
  for (int32_t i = 0; i < count; ++i) array[i] = value;
}

// The new byte comes before the old one in the argument list; swapping them reverses the
// replacement.
void vzttl(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte) {
  if (!data) return;
  auto* p = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i < count; ++i)
    if (p[i] == old_byte) p[i] = new_byte;
}

void wzstrnc(void* data, int32_t count, uint8_t new_byte, uint8_t old_byte) {
  vzttl(data, count, new_byte, old_byte);
}

// Builds a 256-byte map first and then passes each data byte through it once, so a replaced byte
// is not replaced again: from "ab" to "bc" turns "ab" into "bc", not "cc". Both tables must hold
// from_count bytes.
void wzstrns(void* data, int32_t count, const void* to_table, const void* from_table,
             int32_t from_count) {
  if (!data || !to_table || !from_table || count <= 0 || from_count <= 0) return;
  const auto* to = static_cast<const uint8_t*>(to_table);
  const auto* from = static_cast<const uint8_t*>(from_table);
  uint8_t map[256];
  // Bytes that the from-table does not name map to themselves.
  for (int c = 0; c < 256; ++c) map[c] = static_cast<uint8_t>(c);
  // Walk backwards so that the first position of a byte in the from-table wins.
  for (int32_t i = from_count - 1; i >= 0; --i) map[from[i]] = to[i];
  auto* p = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i < count; ++i) p[i] = map[p[i]];
}

int32_t wztxxlt(int32_t table, const void* source, void* destination, int32_t count) {
  return host_translate(table, source, destination, count);
}

// Compares the bits, since a NaN compares unequal to everything. The answer is 1 just when the top
// 16 bits are all set; negative infinity (0xFFF0...) and a NaN starting 0x7FF8 give 0.
int32_t wzmis(double value) {
  return std::bit_cast<uint64_t>(value) > 0xFFFEFFFFFFFFFFFFull ? 1 : 0;
}

int32_t bogus() { return 1; }
