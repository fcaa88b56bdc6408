/*
 * Draws an arrow per row on a cairo canvas, from an origin to the row's point. gather() and draw()
 * both take the two ends from arrow(), so they skip the same rows. draw() converts the ends to
 * canvas positions, strokes the shaft and calls head() for one end or both; when the target has a
 * map, it also adds a labelled circle there.
 */
#include "graphengine/vector_plot.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace graph_engine {
namespace {
constexpr double kHeadLength = 8;
constexpr double kHeadAngle = 0.45;  // radians each side of the shaft

bool same(std::string_view a, const char* b) { return a.size() == std::strlen(b) && strncasecmp(a.data(), b, a.size()) == 0; }
}  // namespace

std::unique_ptr<PlotBase> VectorPlot::make(const ViewNode& node, const std::vector<Variable>& variables,
                                           size_t style_index, const StyleScheme& style, EngineLog& log,
                                           const std::string& file) {
  PlotOptions o(node, variables, log, file);
  std::unique_ptr<VectorPlot> p(new VectorPlot());
  p->x_ = o.column("xvar", true);
  p->y_ = o.column("yvar", true);
  // Without the option the index stays -1, which tells arrow() to use the fixed number.
  if (o.has("xoriginvar")) p->x_origin_ = o.column("xoriginvar", false);
  if (o.has("yoriginvar")) p->y_origin_ = o.column("yoriginvar", false);
  if (o.failed()) return nullptr;
  p->x_origin_value_ = o.number("xorigin", 0);
  p->y_origin_value_ = o.number("yorigin", 0);
  const std::string_view shape = o.text("arrowshape", "open");
  // An unknown shape falls back to open.
  p->shape_ = same(shape, "closed") ? Shape::closed : same(shape, "filled") ? Shape::filled
              : same(shape, "barbed")                                       ? Shape::barbed
                                                                            : Shape::open;
  const std::string_view direction = o.text("arrowdirection", "out");
  p->at_origin_ = same(direction, "in") || same(direction, "both");
  // Only "in" removes the head at the tip, so an unknown word acts as "out".
  p->at_tip_ = !same(direction, "in");
  p->variables_ = &variables;
  p->name_ = std::string(o.text("name"));
  p->legend_label_ = std::string(o.text("legendlabel"));
  p->colour_ = option_colour(node, "linecolor", style.data_colour(style_index));
  return p;
}

// When an origin column is given but yields no value, the row has no arrow; the fixed number does
// not stand in for it.
bool VectorPlot::arrow(const Row& row, double* x0, double* y0, double* x1, double* y1) const {
  *x0 = x_origin_value_;
  *y0 = y_origin_value_;
  if (x_origin_ >= 0 && !value(row, x_origin_, x0)) return false;
  if (y_origin_ >= 0 && !value(row, y_origin_, y0)) return false;
  return value(row, x_, x1) && value(row, y_, y1);
}

void VectorPlot::gather(const Row& row) {
  double x0, y0, x1, y1;
  if (!arrow(row, &x0, &y0, &x1, &y1)) return;
  // Both ends count, so the ranges cover the origins as well as the tips.
  x_range_.add(x0);
  x_range_.add(x1);
  y_range_.add(y0);
  y_range_.add(y1);
}

// (x1, y1) is the end that gets the head; the other end only sets the direction. Positions are
// canvas ones, after the axis scaling.
void VectorPlot::head(double x0, double y0, double x1, double y1) const {
  cairo_t* cr = t_.cr;
  const double angle = std::atan2(y1 - y0, x1 - x0), length = kHeadLength * t_.scale;
  // The wings end one head length from the tip, 0.45 radians off the shaft. For a shaft running
  // right at scale 1, that is 7.2 back and 3.5 to either side.
  const double ax = x1 - length * std::cos(angle - kHeadAngle), ay = y1 - length * std::sin(angle - kHeadAngle);
  const double bx = x1 - length * std::cos(angle + kHeadAngle), by = y1 - length * std::sin(angle + kHeadAngle);
  cairo_move_to(cr, ax, ay);
  cairo_line_to(cr, x1, y1);
  // A barb is a single wing, so it stops before the second is added.
  if (shape_ == Shape::barbed) return cairo_stroke(cr);
  cairo_line_to(cr, bx, by);
  if (shape_ == Shape::open) return cairo_stroke(cr);
  cairo_close_path(cr);
  // The path is kept so that the outline is stroked as well.
  if (shape_ == Shape::filled) cairo_fill_preserve(cr);
  cairo_stroke(cr);
}

void VectorPlot::draw(const Row& row) {
  double x0, y0, x1, y1;
  if (!arrow(row, &x0, &y0, &x1, &y1)) return;
  const double px0 = t_.px(x0), py0 = t_.py(y0), px1 = t_.px(x1), py1 = t_.py(y1);
  cairo_t* cr = t_.cr;
  cairo_set_source_rgb(cr, colour_.r, colour_.g, colour_.b);
  cairo_set_line_width(cr, 1.0 * t_.scale);
  cairo_move_to(cr, px0, py0);
  cairo_line_to(cr, px1, py1);
  cairo_stroke(cr);
  // A zero-length arrow gives no direction for a head, and the map circle below would divide by a
  // zero length.
  if (px0 == px1 && py0 == py1) return;
  if (at_tip_) head(px0, py0, px1, py1);
  // Swapping the ends makes this head point at the origin.
  if (at_origin_) head(px1, py1, px0, py0);
  if (!t_.map) return;
  // The area lies on the head, a little back from the tip along the shaft.
  const double length = std::hypot(px1 - px0, py1 - py0), back = std::min(length / 2, 0.6 * kHeadLength * t_.scale);
  // At scale 1 the circle sits 4.8 back from the tip on a shaft of 60, but at the middle of a
  // shaft of 6, so it stays on the arrow.
  t_.map->circle(px1 - (px1 - px0) * back / length, py1 - (py1 - py0) * back / length, 3 * t_.scale,
                 (*variables_)[x_].label + " = " + row[x_].text + ", " + (*variables_)[y_].label + " = " + row[y_].text);
}

std::vector<LegendEntry> VectorPlot::legend_entries() const {
  std::string label = legend_label_.empty() ? name_ : legend_label_;
  // The y variable's label is the last resort, when both the legend label and the name are empty.
  if (label.empty()) label = (*variables_)[y_].label;
  return {{label, colour_, Swatch::line}};
}

}  // namespace graph_engine
