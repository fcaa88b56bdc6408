/*
 * Computes matrix cells on request from row-by-row arrays that the context only points to.
 */
#include "selftest/dux_cells.h"

namespace dux {

double getcell(void* context, int32_t row, int32_t column) {
  const auto* c = static_cast<const CellContext*>(context);
  const double v = c->values[int64_t{row} * c->columns + column];
  if (!c->reciprocal || row > column) return v;
  if (row == column) return 666.0;
  // With the switch set, a stored 4 at row 0, column 1 is answered as 0.25.
  return 1.0 / v;
}

double getcell6(void* context, int32_t row, int32_t column) {
  const auto* c = static_cast<const RatioContext*>(context);
  const int64_t at = int64_t{row} * c->columns + column;
  return c->numerators[at] / c->denominators[at];
}
}  // namespace dux
