// The module's string and memory routines and `wzcichr`.
#include <cstring>

#include "destinations/statgraph/include/graph_bridge.h"

namespace {
constexpr int32_t kNotSupported = static_cast<int32_t>(0x803FC004u);
constexpr uint16_t kMissingBits = 0xFFFF;
}  // namespace

int32_t skUnsup() { return kNotSupported; }

size_t skStrLen(const char* text) { return text ? std::strlen(text) : 0; }

// Counts 32-bit characters up to the terminating zero, not bytes; a null text counts as 0.
size_t skStrTLen(const char32_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

namespace {
// Returns the position of the source's terminator, not the destination: copying "ab" returns
// source + 2. With no destination nothing is copied and the source comes back; with no source the
// destination becomes empty and null is returned. The destination must have room for the text and
// its terminator.
template <class C>
const C* copy_text(const C* source, C* destination) {
  if (!destination) return source;
  if (!source) {
    destination[0] = 0;
    return nullptr;
  }
  size_t i = 0;
  for (; source[i]; ++i) destination[i] = source[i];
  destination[i] = 0;
  return source + i;
}

// Stops at the first difference. A count of 0 gives 1, since nothing differs, and the area is then
// never read.
template <class C>
int32_t all_equal(C value, const C* area, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (area[i] != value) return 0;
  return 1;
}

// The answer is an index in elements, not bytes. -1 stands both for an area that holds nothing but
// the value and for a null area.
template <class C>
int64_t first_other(const C* area, size_t count, C value) {
  if (!area) return -1;
  for (size_t i = 0; i < count; ++i)
    if (area[i] != value) return static_cast<int64_t>(i);
  return -1;
}
}  // namespace

const char* skStrCpy(const char* source, char* destination) { return copy_text(source, destination); }
const char32_t* skStrTCpy(const char32_t* source, char32_t* destination) { return copy_text(source, destination); }

// Only a to z change, whatever the locale, and the length alone ends the loop: a zero byte inside
// it does not stop the conversion.
void skStrUp(char* text, size_t length) {
  for (size_t i = 0; text && i < length; ++i)
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}

int32_t skMemNot(uint8_t value, const void* area, size_t count) {
  return all_equal(value, static_cast<const uint8_t*>(area), count);
}
int32_t skMemTNot(char32_t value, const char32_t* area, size_t count) { return all_equal(value, area, count); }

// Returns the last byte written, not the one after it: 4 bytes set at p give p + 3. When nothing
// is written the area itself comes back.
void* skMemSet(void* area, uint8_t value, size_t count) {
  if (!area || count == 0) return area;
  std::memset(area, value, count);
  return static_cast<uint8_t*>(area) + count - 1;
}

char32_t* skMemTSet(char32_t* area, char32_t value, size_t count) {
  if (!area || count == 0) return area;
  for (size_t i = 0; i < count; ++i) area[i] = value;
  return area + count - 1;
}

int32_t skMemCmp(const void* a, const void* b, size_t length) {
  // A length of 0 compares equal without touching either pointer; the next line reduces memcmp's
  // result to exactly -1, 0 or 1.
  const int c = length ? std::memcmp(a, b, length) : 0;
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Compares signed numbers element by element, so -1 sorts before 0, which a byte comparison would
// not give.
int32_t skWMemCmp(const int32_t* a, const int32_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The source comes first, the reverse of memcpy, and the result is the last source byte copied.
// The two ranges must not overlap; skMemSCpy takes ranges that do.
const void* skMemCpy(const void* source, void* destination, size_t length) {
  if (length == 0) return source;
  std::memcpy(destination, source, length);
  return static_cast<const uint8_t*>(source) + length - 1;
}

void skMemSCpy(const void* source, void* destination, size_t length) {
  if (length) std::memmove(destination, source, length);
}

// The copy comes from the caller's allocator, so releasing it is up to the caller. Null means
// either nothing to copy or a failed allocation.
void* skMemDup(const void* source, size_t length, void* (*allocate)(size_t)) {
  if (!source || length == 0 || !allocate) return nullptr;
  void* copy = allocate(length);
  if (copy) std::memcpy(copy, source, length);
  return copy;
}

int64_t skMemScan(const void* area, size_t length, uint8_t byte) {
  if (!area || length == 0) return -1;
  const void* at = std::memchr(area, byte, length);
  return at ? static_cast<const uint8_t*>(at) - static_cast<const uint8_t*>(area) : -1;
}

int64_t skMemNScan(const void* area, size_t length, uint8_t byte) {
  return length ? first_other(static_cast<const uint8_t*>(area), length, byte) : -1;
}

int64_t skMemTNScan(const char32_t* area, size_t count, char32_t value) { return first_other(area, count, value); }

int32_t skMissArray(const double* values, size_t count) {
  for (size_t i = 0; values && i < count; ++i) {
    uint64_t bits;
    std::memcpy(&bits, &values[i], sizeof bits);
    // A value counts as missing when its top 16 bits are all ones, whatever the lower 48 hold. A
    // NaN with other top bits, such as 0x7FF8, does not count.
    if ((bits >> 48) == kMissingBits) return 1;
  }
  return 0;
}

// Writes no terminator; the returned length is the only end mark. The destination needs up to 11
// characters, as for -2147483648.
int32_t wzcichr(int32_t value, char* destination) {
  char digits[12];
  int32_t n = 0;
  int64_t v = value;
  const bool negative = v < 0;
  // Negating in 64 bits keeps the smallest 32-bit value from overflowing.
  if (negative) v = -v;
  // Digits come out last first and are then copied backwards: -120 collects 0, 2, 1 and writes
  // "-120", returning 4. The body runs at least once, so 0 still gives "0".
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0);
  int32_t out = 0;
  if (negative) destination[out++] = '-';
  while (n > 0) destination[out++] = digits[--n];
  return out;
}
