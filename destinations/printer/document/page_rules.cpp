// Rules of the printer's page flow (page_rules.h).
#include "destinations/printer/document/page_rules.h"

int32_t pso_column_width(int32_t width, int32_t gap, int32_t columns) {
  if (columns < 1) return width;
  // The division truncates: width 100, gap 10 and 3 columns give 80 / 3 = 26, leaving 2 units
  // unused.
  return (width - gap * (columns - 1)) / columns;
}

bool pso_keep_moves(int32_t weight, int32_t space_left, int32_t line_height) {
  // Widened to 64 bits so that 4 * l cannot overflow.
  const int64_t s = space_left, l = line_height;
  return (weight > 5 && s < 2 * l) || (weight > 50 && s < 3 * l) || (weight > 2000 && s < 4 * l);
}
