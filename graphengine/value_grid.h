// z over the x and y of the data, for plots that need the whole field at
// once (contours): the first pass finds the distinct x and y values and the
// range of z; the second fills one cell per row. Data on a grid (each x with
// each y) keeps its own grid; scattered data is averaged into a regular grid
// over its range and the empty cells take their neighbours' mean.
#pragma once
#include <cstddef>
#include <set>
#include <vector>

#include "graphengine/axis_scale.h"

namespace graph_engine {

class ValueGrid {
 public:
  // First pass.
  void gather(double x, double y, double z);
  const Range& x_range() const { return x_range_; }
  const Range& y_range() const { return y_range_; }
  const Range& z_range() const { return z_range_; }
  // The smallest step between distinct values (0 when there is one or too many).
  double x_step() const { return step_of(xs_); }
  double y_step() const { return step_of(ys_); }
  // Between the passes: the grid's nodes. `gridded` says the data is a grid.
  void prepare(bool gridded);
  // Second pass.
  void put(double x, double y, double z);
  // The node a point falls on, as j * nx() + i (after prepare, with nodes).
  size_t node_of(double x, double y) const { return index(y_, y) * x_.size() + index(x_, x); }
  void finish();
  size_t nx() const { return x_.size(); }
  size_t ny() const { return y_.size(); }
  double x(size_t i) const { return x_[i]; }
  double y(size_t j) const { return y_[j]; }
  // The value at node (i, j); NaN when none.
  double z(size_t i, size_t j) const { return z_[j * x_.size() + i]; }

 private:
  static double step_of(const std::set<double>& values);
  size_t index(const std::vector<double>& nodes, double v) const;
  std::set<double> xs_, ys_;  // distinct values, until there are too many
  bool too_many_ = false;
  size_t rows_ = 0;
  double last_x_ = 0, last_y_ = 0;
  bool regular_ = false;
  Range x_range_, y_range_, z_range_;
  std::vector<double> x_, y_, z_, weight_;
};

}  // namespace graph_engine
