/*
 * Draws the bins of a two-way histogram as coloured rectangles. The first pass collects the
 * midpoints and the span of z; gathered() derives half a bin each way and widens the axis ranges,
 * so it must run after the last gather() and before the scales are built. begin() decides whether
 * there is anything to show, and draw() fills one rectangle for a row whose frequency is not zero.
 */
#include "graphengine/bv_histogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace graph_engine {
namespace {
// Without a step (one bin, or too many to tell) a bin is this part of the range.
constexpr double kLoneBin = 0.05;

// A range of 20 without a step gives 20 * 0.05 / 2 = 0.5; the 1e-9 keeps the result above zero
// when all midpoints are equal.
double half_bin(double step, const Range& r) {
  return (step > 0 ? step : std::max(1e-9, r.max - r.min) * kLoneBin) / 2;
}

}  // namespace

std::unique_ptr<PlotBase> BvHistogram::make(const ViewNode& node, const std::vector<Variable>& variables, size_t,
                                            const StyleScheme& style, EngineLog& log, const std::string& file) {
  PlotOptions o(node, variables, log, file);
  std::unique_ptr<BvHistogram> p(new BvHistogram());
  p->x_ = o.column("xvar", true);
  p->y_ = o.column("yvar", true);
  p->z_ = o.column("zvar", true);
  if (o.failed()) return nullptr;
  p->variables_ = &variables;
  p->name_ = std::string(o.text("name"));
  p->gradient_ = Gradient::unseen(style, std::string(o.text("legendlabel", variables[p->z_].label)));
  p->fault_ = FaultPlace{&log, file, node.name, node.line};
  return p;
}

bool BvHistogram::bin(const Row& row, double* x, double* y, double* z) const {
  return value(row, x_, x) && value(row, y_, y) && value(row, z_, z);
}

void BvHistogram::gather(const Row& row) {
  double x, y, z;
  if (!bin(row, &x, &y, &z)) return;
  bins_.gather(x, y, z);
  // The ramp starts at 0 unless a z is negative: 3 to 40 gives 0 to 40, while -5 to 40 stays as it
  // is.
  gradient_.low = std::min(0.0, bins_.z_range().min);
  gradient_.high = bins_.z_range().max;
}

void BvHistogram::gathered() {
  if (bins_.x_range().empty()) return;
  half_x_ = half_bin(bins_.x_step(), bins_.x_range());
  half_y_ = half_bin(bins_.y_step(), bins_.y_range());
  // Midpoints 10, 20 and 30 with a step of 10 need an axis from 5 to 35, or the outer rectangles
  // would run past its ends.
  x_range_.add(bins_.x_range().min - half_x_);
  x_range_.add(bins_.x_range().max + half_x_);
  y_range_.add(bins_.y_range().min - half_y_);
  y_range_.add(bins_.y_range().max + half_y_);
}

void BvHistogram::begin(const DrawTarget& target) {
  t_ = target;
  drawable_ = gradient_.shown();
  if (!drawable_) fault_.fault("the bivariate histogram has no positive frequency; it draws nothing");
}

void BvHistogram::draw(const Row& row) {
  double x, y, z;
  if (!drawable_ || !bin(row, &x, &y, &z) || z == 0) return;
  const double hx = half_x_, hy = half_y_;
  const double x0 = t_.px(x - hx), x1 = t_.px(x + hx), y0 = t_.py(y - hy), y1 = t_.py(y + hy);
  // Canvas y runs downward, so y1 lies above y0, while the rectangle is given by its smaller
  // corner and a positive size.
  cairo_rectangle(t_.cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
  gradient_.fill(t_.cr, gradient_.fraction(z));
  if (t_.map)
    t_.map->rect(x0, y1, x1, y0, (*variables_)[x_].label + " = " + number_label(x) + ", " + (*variables_)[y_].label +
                                     " = " + number_label(y) + ", " + (*variables_)[z_].label + " = " + number_label(z));
}

}  // namespace graph_engine
