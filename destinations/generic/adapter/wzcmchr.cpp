// wzcmchr: see wzcmchr.h.
#include "destinations/generic/adapter/wzcmchr.h"

#include <cstring>

Status wzcmchr(int64_t value, char* field, int32_t length) {
  if (!field || length <= 0) return st::no_fit;
  char digits[24];
  int32_t n = 0;
  // Work on the magnitude as unsigned: the most negative value has no positive twin.
  uint64_t magnitude = value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  if (value < 0) digits[n++] = '-';
  if (n > length) {
    std::memset(field, '*', static_cast<size_t>(length));
    return st::no_fit;
  }
  std::memset(field, ' ', static_cast<size_t>(length - n));
  for (int32_t i = 0; i < n; ++i) field[length - 1 - i] = digits[i];
  return 0;
}
