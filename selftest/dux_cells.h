// The cell callbacks of the matrix cases: values computed per cell instead of
// read from storage.
#pragma once
#include <cstdint>

// In a namespace of their own: the matrix producer has a getcell too.
namespace dux {

// getcell's context: row-by-row values, their column count, and the switch
// that makes the matrix reciprocal above its diagonal.
struct CellContext {
  const double* values;
  int32_t columns;
  int32_t reciprocal;
};
// The value at (row, column); with the switch set: 666 on the diagonal, the
// reciprocal of the value above it, the value itself below it.
double getcell(void* context, int32_t row, int32_t column);

// getcell6's context: numerators over denominators, both row by row.
struct RatioContext {
  int32_t columns;
  const double* numerators;
  const double* denominators;
};
double getcell6(void* context, int32_t row, int32_t column);
}  // namespace dux
