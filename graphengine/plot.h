// One plot of a data area: what it reads of each row, what it gathers in the
// first pass (the ranges its axes must show, its groups) and how it draws
// each row in the second, so no row is kept.
#pragma once
#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphengine/error_bars.h"
#include "graphengine/marker_stamp.h"
#include "graphengine/plot_base.h"

namespace graph_engine {

enum class PlotKind { scatter, series, step, needle, bar, histogram, band, fringe, lineparm };

// The names in a list option: blank- or comma-separated, quotes and parentheses dropped.
std::vector<std::string> names_in(std::string_view list);

class Plot : public PlotBase {
 public:
  // The plot an element describes, or null (with one fault line) when the
  // element is not a plot the engine draws or names a variable the data lacks.
  static std::unique_ptr<Plot> make(const ViewNode& node, const std::vector<Variable>& variables, size_t style_index,
                                    const StyleScheme& style, EngineLog& log, const std::string& file);

  PlotKind kind() const { return kind_; }
  void gather(const Row& row) override;
  void begin(const DrawTarget& target) override;
  void draw(const Row& row) override;
  void end() override;
  std::vector<LegendEntry> legend_entries() const override;

 private:
  struct Point {
    double x, y;
  };
  Plot() = default;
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
  std::string legend_label_;
  int32_t x_ = -1, y_ = -1, group_ = -1, upper_ = -1, lower_ = -1, label_ = -1;
  std::vector<int32_t> tips_;
  double upper_constant_ = 0, lower_constant_ = 0, slope_ = 0, intercept_ = 0;
  bool markers_ = false, outline_ = true;
  double bar_width_ = 0.85, marker_size_ = 7;
  Rgb colour_;
  bool colour_given_ = false;
  ErrorBars errors_;  // scatter and bar
  const StyleScheme* style_ = nullptr;
  // First pass.
  std::vector<std::string> groups_;
  double last_x_ = 0, min_step_ = 0;
  bool have_last_x_ = false;
  // Second pass.
  std::unique_ptr<MarkerStamp> stamp_;
  std::map<size_t, Polyline> lines_;  // the line of each group being drawn (series, step)
  std::map<size_t, std::pair<Point, Point>> last_band_;
};

}  // namespace graph_engine
