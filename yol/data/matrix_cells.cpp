// getcell: the cells of the packed and diagonal slice shapes, and the cell of
// any numeric slice for the matrix output.
#include <cstring>

#include "host/core/log.h"
#include "yol/data/matrix_object.h"
#include "yol/numerics/triangle_index.h"

double getcell(void* argument, int32_t i, int32_t j) {
  const auto* s = static_cast<const MatrixSlice*>(argument);
  const int64_t packed = zisub(i, j);
  // A slice given no values reads as zeros rather than through a null array.
  if (!s->values && s->shape && std::strchr("rcdlus", s->shape)) return 0.0;
  switch (s->shape) {
    case 'r': return s->values[int64_t{i} * s->leading + j];
    case 'c': return s->values[int64_t{j} * s->leading + i];
    case 'd': return i == j ? s->values[i] : 0.0;
    case 'l': return i < j ? 0.0 : s->values[packed];
    case 'u': return i > j ? 0.0 : s->values[packed];
    case 's': return s->values[packed];
    default:
      xebug("OM_ADD_SLICE: invalid shape=%c.", s->shape);
      return 0.0;
  }
}

double slice_cell(const MatrixSlice* s, int32_t i, int32_t j) {
  if (s->function) return s->function(s->argument, i, j);
  return s->values ? getcell(const_cast<MatrixSlice*>(s), i, j) : 0.0;
}
