// One data area: its plots (overlaid), its X and Y axes (and X2 above, Y2 on
// the right, when a plot is drawn against them) and their frame.
#pragma once
#include <cairo.h>

#include <memory>
#include <vector>

#include "graphengine/layout_record.h"
#include "graphengine/plot.h"
#include "graphengine/tick_font.h"
#include "graphengine/tick_format.h"

namespace graph_engine {

// How wide a text is in the canvas's current font.
double text_width(cairo_t* cr, const std::string& text);

class Cell {
 public:
  void add_plot(std::unique_ptr<PlotBase> plot) { plots_.push_back(std::move(plot)); }
  // A StatAxis element of the cell (X, Y, and the second axes X2 above and
  // Y2 on the right): its label, scale (log), whole-number ticks,
  // thresholds, what it displays (ticks, tick values, label), and its tick
  // values' format and font.
  void add_axis(const ViewNode& axis);
  // A plot's axis offsets ("xoffsetmin" ... "y2offsetmax"): the room, as a
  // fraction of the axis, kept between the data's ends and the axis's ends.
  // Of several plots' the largest counts; X2 and Y2 share the data area, so
  // their offsets count where X and Y give none.
  void add_offsets(const ViewNode& plot);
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
    TickFormat format;
    TickFont font;
    bool given = false;
    bool label_given = false;  // else the first plot's variable names the axis
    bool ticks = true, values = true, show_label = true;
    // The label the axis shows, or empty.
    const std::string& shown() const {
      static const std::string none;
      return show_label ? label : none;
    }
  };
  // Where an axis is drawn, and the letter the layout record knows it by.
  enum class Side { bottom, left, top, right };
  struct Axis {
    AxisText text;
    AxisScale scale;
    Side side;
    char record_name;
    bool used = false;  // a plot is drawn against it (X and Y always are)
    bool discrete = false;
    std::vector<std::string> levels;
    Range range;
  };
  // Which end of which axis an offset belongs to.
  enum Offset { x_min, x_max, y_min, y_max, x2_min, x2_max, y2_min, y2_max, offset_count };

  static void read_display(std::string_view display, AxisText* t);
  static std::string tick_label(const Axis& a, const Tick& t);
  // The room the tick values, and the label, of a vertical axis take across.
  double values_width(cairo_t* cr, const Axis& a, double scale) const;
  // The room the ticks, tick values and label take away from the data area.
  double room(cairo_t* cr, const Axis& a, double scale) const;
  // The pad of a data area's end: the offset given, else the engine's.
  double pad(Offset given, Offset second, double length, double fallback) const;
  void draw_axis(cairo_t* cr, const StyleScheme& style, double scale, LayoutRecord* record, const Axis& a) const;
  void draw_axis_label(cairo_t* cr, double scale, LayoutRecord* record, const Axis& a, double values) const;
  void draw_label(cairo_t* cr, const StyleScheme& style, double scale) const;
  static void tick_mark(cairo_t* cr, const Rgb& colour, double scale, double x0, double y0, double x1, double y1);
  std::vector<std::unique_ptr<PlotBase>> plots_;
  Axis x_{{}, {}, Side::bottom, 'X', true}, y_{{}, {}, Side::left, 'Y', true};
  Axis x2_{{}, {}, Side::top, 'U'}, y2_{{}, {}, Side::right, 'R'};
  double offsets_[offset_count] = {-1, -1, -1, -1, -1, -1, -1, -1};  // below 0: not given
  std::string label_;
  Box area_;  // where the axes' ends fall
  Box wall_;  // the drawn wall: the area and a pad on a numeric axis, so marks at the ends show whole
};

}  // namespace graph_engine
