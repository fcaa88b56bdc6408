// One data area: its plots (overlaid), its X and Y axes and their frame.
#pragma once
#include <cairo.h>

#include <memory>
#include <vector>

#include "graphengine/layout_record.h"
#include "graphengine/plot.h"

namespace graph_engine {

// How wide a text is in the canvas's current font.
double text_width(cairo_t* cr, const std::string& text);

class Cell {
 public:
  void add_plot(std::unique_ptr<PlotBase> plot) { plots_.push_back(std::move(plot)); }
  // A StatAxis element of the cell: its label, scale (log), whole-number
  // ticks, thresholds and what it displays (ticks, tick values, label).
  void add_axis(const ViewNode& axis);
  const std::vector<std::unique_ptr<PlotBase>>& plots() const { return plots_; }
  // A cell that shows a text in a frame instead of data.
  void set_label(std::string text) { label_ = std::move(text); }

  void gather(const Row& row);
  // After the first pass: the axes' scales from what the plots gathered.
  void make_scales();
  // Places the data area in `outer`, leaving room for the tick values and labels.
  void place(cairo_t* cr, const Box& outer, double scale);
  const Box& area() const { return area_; }
  // The wall, the axis lines, ticks, tick values and labels.
  void draw_frame(cairo_t* cr, const StyleScheme& style, double scale, LayoutRecord* record) const;
  void begin(cairo_t* cr, ImageMap* map, double scale);
  void draw(const Row& row);
  void end();

 private:
  struct AxisText {
    std::string label;
    AxisOptions options;
    bool given = false;
    bool label_given = false;  // else the first plot's variable names the axis
    bool ticks = true, values = true, show_label = true;
    // The label the axis shows, or empty.
    const std::string& shown() const {
      static const std::string none;
      return show_label ? label : none;
    }
  };
  static void read_display(std::string_view display, AxisText* t);
  void draw_label(cairo_t* cr, const StyleScheme& style, double scale) const;
  static void tick_mark(cairo_t* cr, const Rgb& colour, double scale, double x0, double y0, double x1, double y1);
  std::vector<std::unique_ptr<PlotBase>> plots_;
  AxisText x_text_, y_text_;
  std::string label_;
  AxisScale x_, y_;
  Box area_;  // where the axes' ends fall
  Box wall_;  // the drawn wall: the area and a pad on a numeric axis, so marks at the ends show whole
};

}  // namespace graph_engine
