// The index of an element of a packed lower-triangular matrix (zisub).
#include "yol/numerics/triangle_index.h"

int64_t zisub(int32_t i, int32_t j) {
  if (i < 0 || j < 0) return -1;
  const int64_t hi = i > j ? i : j;
  const int64_t lo = i > j ? j : i;
  return hi * (hi + 1) / 2 + lo;
}
