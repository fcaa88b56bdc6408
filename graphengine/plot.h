// One plot of a data area: what it reads of each row, what it gathers in the
// first pass (the ranges its axes must show, its groups) and how it draws
// each row in the second, so no row is kept.
#pragma once
#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphengine/axis_scale.h"
#include "graphengine/data_stream.h"
#include "graphengine/image_map.h"
#include "graphengine/marker_stamp.h"
#include "graphengine/style.h"

namespace graph_engine {

enum class PlotKind { scatter, series, step, needle, bar, histogram, band, fringe, lineparm };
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

// The names in a list option: blank- or comma-separated, quotes and parentheses dropped.
std::vector<std::string> names_in(std::string_view list);

// What the second pass draws with.
struct DrawTarget {
  cairo_t* cr;
  Box area;
  const AxisScale* x;
  const AxisScale* y;
  ImageMap* map;
  double scale;  // pixels per pixel at 96 dpi
};

class Plot {
 public:
  // The plot an element describes, or null (with one fault line) when the
  // element is not a plot the engine draws or names a variable the data lacks.
  static std::unique_ptr<Plot> make(const ViewNode& node, const std::vector<Variable>& variables, size_t style_index,
                                    const StyleScheme& style, EngineLog& log, const std::string& file);

  PlotKind kind() const { return kind_; }
  const std::string& name() const { return name_; }
  // First pass.
  void gather(const Row& row);
  bool x_discrete() const { return x_discrete_; }
  const Range& x_range() const { return x_range_; }
  const Range& y_range() const { return y_range_; }
  const std::vector<std::string>& x_levels() const { return x_levels_; }
  // Second pass.
  void begin(const DrawTarget& target);
  void draw(const Row& row);
  void end();
  std::vector<LegendEntry> legend_entries() const;

 private:
  struct Point {
    double x, y;
  };
  Plot() = default;
  bool value(const Row& row, int32_t var, double* out) const;
  bool x_at(const Row& row, double* fx) const;
  Rgb colour_of(const Row& row) const;
  size_t group_of(const Row& row) const;
  std::string tip(const Row& row) const;
  void marker(double px, double py, Rgb c, const std::string& title);
  void stroke_line(double x0, double y0, double x1, double y1, Rgb c);
  void fill_rect(double x0, double y0, double x1, double y1, Rgb c, const std::string& title);
  void connect(const Row& row, double px, double py);
  // A group's line so far, stroked as one path when it is long or ends. The
  // points that fall in one pixel column become at most three vertices (the
  // lowest, the highest and the last), which draw the same pixels.
  struct Polyline {
    std::vector<Point> points;
    Rgb colour;
    bool column_open = false;
    double column = 0;
    Point low{}, high{}, last{};
    size_t low_at = 0, high_at = 0, count = 0;
  };
  void add_vertex(Polyline* line, Point p);
  void close_column(Polyline* line);
  void flush(Polyline* line);
  void draw_band(const Row& row, double fx);
  double baseline() const;

  PlotKind kind_ = PlotKind::scatter;
  std::string name_, legend_label_;
  const std::vector<Variable>* variables_ = nullptr;
  int32_t x_ = -1, y_ = -1, group_ = -1, upper_ = -1, lower_ = -1, label_ = -1;
  std::vector<int32_t> tips_;
  double upper_constant_ = 0, lower_constant_ = 0, slope_ = 0, intercept_ = 0;
  bool markers_ = false, outline_ = true;
  double bar_width_ = 0.85, marker_size_ = 7;
  Rgb colour_;
  bool colour_given_ = false;
  const StyleScheme* style_ = nullptr;
  // First pass.
  bool x_discrete_ = false;
  Range x_range_, y_range_;
  std::vector<std::string> x_levels_, groups_;
  double last_x_ = 0, min_step_ = 0;
  bool have_last_x_ = false;
  // Second pass.
  DrawTarget t_{};
  std::unique_ptr<MarkerStamp> stamp_;
  std::map<size_t, Polyline> lines_;  // the line of each group being drawn (series, step)
  std::map<size_t, std::pair<Point, Point>> last_band_;
};

}  // namespace graph_engine
