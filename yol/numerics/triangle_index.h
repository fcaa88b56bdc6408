// zisub: packed lower-triangular storage: the elements of row 0, then row 1, ... each
// row r holding its columns 0 to r.
#pragma once
#include <cstdint>

// Index of element (i, j), which is also that of (j, i): with hi the larger and
// lo the smaller, hi * (hi + 1) / 2 + lo. -1 for a negative i or j.
int64_t zisub(int32_t i, int32_t j);
