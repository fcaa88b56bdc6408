// What every plot of a data area answers: the ranges and categories its axes
// must show (first pass), its marks (second pass, row by row, then `end`) and
// its legend entries or colour gradient. Each kind of plot is one class.
#pragma once
#include <cairo.h>

#include <string>
#include <string_view>
#include <vector>

#include "graphengine/axis_scale.h"
#include "graphengine/colour_ramp.h"
#include "graphengine/data_stream.h"
#include "graphengine/image_map.h"
#include "graphengine/style.h"

namespace graph_engine {

enum class Swatch { marker, line, fill };

// A rectangle of the image in pixels; fractions along the axes map into it.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  double px(double fx) const { return x + fx * w; }
  double py(double fy) const { return y + h - fy * h; }
};

struct LegendEntry {
  std::string label;
  Rgb colour;
  Swatch swatch;
};

// What a gradient legend shows of a plot that colours by a value.
struct Gradient {
  ColourRamp ramp;
  double low = 0, high = 1;
  std::string title;

  // The scheme's ramp under a title, showing nothing (low above high) until
  // the plot's values widen it.
  static Gradient unseen(const StyleScheme& style, std::string title);
  bool shown() const { return high > low; }
  // Where a value falls along the ramp, from 0 (low) to 1 (high).
  double fraction(double value) const { return (value - low) / (high - low); }
  // Fills the current path in the ramp's colour at a fraction of it.
  void fill(cairo_t* cr, double fraction) const;
};

// What the second pass draws with.
struct DrawTarget {
  cairo_t* cr;
  Box area;
  const AxisScale* x;
  const AxisScale* y;
  ImageMap* map;
  double scale;  // pixels per pixel at 96 dpi

  // Where a value of each axis falls on the canvas.
  double px(double v) const { return area.px(x->at(v)); }
  double py(double v) const { return area.py(y->at(v)); }
};

// Adds a category or group the first time it is seen (at most 256; later
// ones share the last one's place and style).
void add_level(std::vector<std::string>* levels, const std::string& v);
// The row's number in that variable; false when missing, not numeric or not finite.
bool number_of(const Row& row, const std::vector<Variable>& variables, int32_t var, double* out);
size_t level_index(const std::vector<std::string>& levels, const std::string& v);

class PlotBase {
 public:
  virtual ~PlotBase() = default;
  const std::string& name() const { return name_; }
  // First pass.
  virtual void gather(const Row& row) = 0;
  // After the last row of the first pass, before the ranges are read.
  virtual void gathered() {}
  bool x_discrete() const { return x_discrete_; }
  const Range& x_range() const { return x_range_; }
  const Range& y_range() const { return y_range_; }
  const std::vector<std::string>& x_levels() const { return x_levels_; }
  // What an axis the graph does not label is titled by: the label (else the
  // name) of the variable the plot shows along it, or empty.
  const std::string& x_title() const { return x_title_; }
  const std::string& y_title() const { return y_title_; }
  // Second pass.
  virtual void begin(const DrawTarget& target) = 0;
  virtual void draw(const Row& row) = 0;
  virtual void end() = 0;
  virtual std::vector<LegendEntry> legend_entries() const = 0;
  // The colours by value a gradient legend shows, or null.
  virtual const Gradient* gradient() const { return nullptr; }
  // The axes of its data area the plot is drawn against: X2 (above) when
  // its "xaxis" is X2, Y2 (on the right) when its "yaxis" is Y2.
  void use_axes(std::string_view xaxis, std::string_view yaxis);
  bool on_x2() const { return on_x2_; }
  bool on_y2() const { return on_y2_; }
  // A plot that draws its own frame (a surface's floor and Z axis) takes the
  // place of the data area's X and Y axes.
  virtual bool draws_own_axes() const { return false; }

 protected:
  // The row's number in that variable; false when missing, not numeric or not finite.
  bool value(const Row& row, int32_t var, double* out) const;
  // A variable's label, else its name; empty for none (-1).
  std::string variable_title(int32_t var) const;

  std::string name_;
  const std::vector<Variable>* variables_ = nullptr;
  bool x_discrete_ = false;
  Range x_range_, y_range_;
  std::vector<std::string> x_levels_;
  std::string x_title_, y_title_;
  bool on_x2_ = false, on_y2_ = false;
  DrawTarget t_{};
};

}  // namespace graph_engine
