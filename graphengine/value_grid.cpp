/*
 * Gathers points into a rectangular array of mean z values. The calls must come in order: gather()
 * per row, prepare() once, put() per row again, then finish(). prepare() chooses between the
 * data's own coordinates and an even lattice, and regular_ carries that choice to index() and
 * finish(). Until finish() runs, z_ holds sums and weight_ the row counts.
 */
#include "graphengine/value_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace graph_engine {
namespace {
constexpr size_t kMostDistinct = 2048;
constexpr size_t kScattered = 64;  // nodes each way for scattered data
// Opposite corners are 63 + 63 = 126 steps apart, so 128 passes can spread one filled node over
// the lattice.
constexpr int kMostFillPasses = 2 * kScattered;
}  // namespace

void ValueGrid::gather(double x, double y, double z) {
  x_range_.add(x);
  y_range_.add(y);
  z_range_.add(z);
  ++rows_;
  if (too_many_) return;
  // Rows of a grid repeat a value many times over: those need no search.
  if (rows_ == 1 || x != last_x_) xs_.insert(x);
  // The rows_ == 1 test lets in a first value of 0, which equals the initial last_y_.
  if (rows_ == 1 || y != last_y_) ys_.insert(y);
  last_x_ = x;
  last_y_ = y;
  if (xs_.size() > kMostDistinct || ys_.size() > kMostDistinct) {
    too_many_ = true;
    xs_.clear();
    ys_.clear();
  }
}

// The set is sorted, so the smallest gap lies between neighbours. prepare() empties the sets, so
// steps must be asked for before it.
double ValueGrid::step_of(const std::set<double>& values) {
  double step = 0;
  for (auto it = values.begin(); it != values.end() && std::next(it) != values.end(); ++it) {
    const double d = *std::next(it) - *it;
    if (step == 0 || d < step) step = d;
  }
  return step;
}

// Twelve rows over 3 x and 4 y values count as a grid; eleven do not unless `gridded` is set. Too
// many distinct values rule a grid out either way.
void ValueGrid::prepare(bool gridded) {
  // A grid has each x with each y: as many rows as nodes, or the option says so.
  regular_ = !too_many_ && xs_.size() >= 2 && ys_.size() >= 2 &&
             (gridded || xs_.size() * ys_.size() <= rows_);
  if (regular_) {
    x_.assign(xs_.begin(), xs_.end());
    y_.assign(ys_.begin(), ys_.end());
  } else if (!x_range_.empty() && !y_range_.empty()) {
    x_.resize(kScattered);
    y_.resize(kScattered);
    for (size_t i = 0; i < kScattered; ++i) {
      const double f = static_cast<double>(i) / (kScattered - 1);
      x_[i] = x_range_.min + f * (x_range_.max - x_range_.min);
      y_[i] = y_range_.min + f * (y_range_.max - y_range_.min);
    }
  }
  xs_.clear();
  ys_.clear();
  z_.assign(x_.size() * y_.size(), 0.0);
  weight_.assign(z_.size(), 0.0);
}

size_t ValueGrid::index(const std::vector<double>& nodes, double v) const {
  if (regular_) {
    const auto it = std::lower_bound(nodes.begin(), nodes.end(), v);
    return it == nodes.end() ? nodes.size() - 1 : static_cast<size_t>(it - nodes.begin());
  }
  // Rounds to the nearest node: 2.5 in 0 to 10 gives 0.25 * 63 = 15.75, so node 16. A zero span
  // lands on node 0.
  const double span = nodes.back() - nodes.front();
  const double f = span > 0 ? (v - nodes.front()) / span : 0.0;
  return std::min(nodes.size() - 1, static_cast<size_t>(std::lround(std::clamp(f, 0.0, 1.0) * (nodes.size() - 1))));
}

void ValueGrid::put(double x, double y, double z) {
  if (x_.empty() || y_.empty()) return;
  const size_t at = node_of(x, y);
  z_[at] += z;
  weight_[at] += 1;
}

void ValueGrid::finish() {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  size_t empty = 0;
  for (size_t i = 0; i < z_.size(); ++i) {
    z_[i] = weight_[i] > 0 ? z_[i] / weight_[i] : nan;
    empty += weight_[i] > 0 ? 0 : 1;
  }
  if (regular_) return;  // a grid's missing nodes stay missing
  const size_t nx = x_.size(), ny = y_.size();
  for (int pass = 0; empty > 0 && pass < kMostFillPasses; ++pass) {
    // Reads come from z_ and writes go to `next`, so the filled area grows one step per pass
    // whatever the scan order.
    std::vector<double> next = z_;
    for (size_t j = 0; j < ny; ++j)
      for (size_t i = 0; i < nx; ++i) {
        if (!std::isnan(z_[j * nx + i])) continue;
        double sum = 0;
        int n = 0;
        const auto take = [&](size_t a, size_t b) {
          const double v = z_[b * nx + a];
          if (!std::isnan(v)) sum += v, ++n;
        };
        if (i > 0) take(i - 1, j);
        if (i + 1 < nx) take(i + 1, j);
        if (j > 0) take(i, j - 1);
        if (j + 1 < ny) take(i, j + 1);
        if (n > 0) next[j * nx + i] = sum / n, --empty;
      }
    z_.swap(next);
  }
}

}  // namespace graph_engine
