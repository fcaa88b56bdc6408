// Rules of the printer's page flow (page_rules.h).
#include "destinations/printer/pages/page_rules.h"

#include <algorithm>

// Computes where things go on a printed page from plain numbers, with no state kept between calls.
// A column's width is what remains after the gaps, divided and rounded down: 1000 units, a gap of
// 20 and three columns give 320. The page marks are placed by running place_line once for the top
// and once for the bottom.
int32_t pso_column_width(int32_t width, int32_t gap, int32_t columns) {
  if (columns < 1) return width;
  return (width - gap * (columns - 1)) / columns;
}

bool pso_keep_moves(int32_t weight, int32_t space_left, int32_t line_height) {
  // Widened so that the multiples of the line height cannot overflow.
  const int64_t s = space_left, l = line_height;
  return (weight > 5 && s < 2 * l) || (weight > 50 && s < 3 * l) || (weight > 2000 && s < 4 * l);
}

namespace {
char horizontal_of(char h) { return h == 'L' || h == 'C' ? h : 'R'; }
char vertical_of(char v) { return v == 'B' ? 'B' : 'T'; }

// One line of marks with the vertical letter `v`: its reference line and
// the body height it takes.
void place_line(const PageMark marks[2], const PageMarkArea& a, char v, PageMarkSpots* out) {
  int32_t ascent = 0, depth = 0;
  bool any = false;
  for (int k = 0; k < 2; ++k) {
    if (!marks[k].present || vertical_of(marks[k].v) != v) continue;
    any = true;
    ascent = std::max(ascent, marks[k].ascent);
    depth = std::max(depth, marks[k].depth);
  }
  if (!any) return;
  const int32_t height = ascent + depth;
  const int32_t margin = v == 'T' ? a.top_margin : a.bottom_margin;
  const bool in_margin = margin >= 2 * height;
  int32_t y = 0;
  if (v == 'T') y = in_margin ? -(margin - height) / 2 - depth : a.top_cursor + ascent;
  else y = in_margin ? a.height + (margin - height) / 2 + ascent : a.height - depth;
  (v == 'T' ? out->top_taken : out->bottom_taken) = in_margin ? 0 : height;
  int32_t left = 0, right = a.width;
  // With both marks at the right of a 500 wide body, a number 20 wide stands at 480 and, after a
  // gap of 10, a date 60 wide at 410.
  for (int k : {1, 0}) {  // the number first: outermost
    const PageMark& mark = marks[k];
    if (!mark.present || vertical_of(mark.v) != v) continue;
    out->y[k] = y;
    switch (horizontal_of(mark.h)) {
      case 'L': out->x[k] = left, left += mark.width + a.gap; break;
      case 'C': out->x[k] = (a.width - mark.width) / 2; break;
      default: right -= mark.width, out->x[k] = right, right -= a.gap; break;
    }
  }
}
}  // namespace

PageMarkSpots pso_page_mark_spots(const PageMark marks[2], const PageMarkArea& area) {
  PageMarkSpots out{};
  place_line(marks, area, 'T', &out);
  place_line(marks, area, 'B', &out);
  return out;
}
