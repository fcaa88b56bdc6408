/*
 * Keeps, for each direction, the columns that hold the bar ends, and looks them up row by row in
 * both passes. read comes first, as gather and draw rely on the columns it stores. Each end is
 * handled alone, so a row with just an upper value still gets its half of the bar.
 */
#include "graphengine/error_bars.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace graph_engine {
namespace {
constexpr double kCap = 3;  // half a cap's length, in pixels at 96 dpi

void stroke(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}
}  // namespace

void ErrorBars::read_side(PlotOptions& options, char axis, Side* side) {
  const std::string a(1, axis);
  // Without the attribute the index stays at -1, which is how Side::any knows that no bar was
  // asked for.
  if (options.has(a + "erroruppervar")) side->upper = options.column(a + "erroruppervar", false);
  if (options.has(a + "errorlowervar")) side->lower = options.column(a + "errorlowervar", false);
  side->colour_given = parse_colour(options.text(a + "errorcolor"), &side->colour);
  // A thickness of 0 becomes 0.5 and one of 50 becomes 20.
  side->thickness = std::clamp(options.number(a + "errorthickness", 1), 0.5, 20.0);
}

void ErrorBars::read(PlotOptions& options) {
  read_side(options, 'x', &x_);
  read_side(options, 'y', &y_);
}

void ErrorBars::gather(const Row& row, const std::vector<Variable>& variables, Range* x_range, Range* y_range) const {
  double v;
  for (int32_t var : {x_.upper, x_.lower})
    if (number_of(row, variables, var, &v)) x_range->add(v);
  for (int32_t var : {y_.upper, y_.lower})
    if (number_of(row, variables, var, &v)) y_range->add(v);
}

void ErrorBars::draw(const Row& row, const std::vector<Variable>& variables, const DrawTarget& t, double px, double py,
                     Rgb colour) const {
  const double cap = kCap * t.scale;
  const auto side = [&](const Side& s, bool vertical) {
    const AxisScale& axis = vertical ? *t.y : *t.x;
    if (!s.any() || axis.kind() == AxisScale::Kind::discrete) return;
    const Rgb c = s.colour_given ? s.colour : colour;
    cairo_set_source_rgb(t.cr, c.r, c.g, c.b);
    cairo_set_line_width(t.cr, s.thickness * t.scale);
    double v;
    for (int32_t var : {s.upper, s.lower}) {
      // Skips this end alone; written as !(v > 0), the test also turns away a NaN.
      if (!number_of(row, variables, var, &v) || (axis.kind() == AxisScale::Kind::log && !(v > 0))) continue;
      if (vertical) {
        const double end = t.py(v);
        stroke(t.cr, px, py, px, end);
        // The bar runs from the mark to the end, not from end to end. At scale 2 the cap reaches 6
        // pixels to each side.
        stroke(t.cr, px - cap, end, px + cap, end);
      } else {
        const double end = t.px(v);
        stroke(t.cr, px, py, end, py);
        stroke(t.cr, end, py - cap, end, py + cap);
      }
    }
    cairo_stroke(t.cr);
  };
  side(y_, true);
  side(x_, false);
}

}  // namespace graph_engine
