/*
 * Turns a plot element into a Plot and draws it in two passes over the rows. make looks up the
 * variables and options; gather then widens the axis ranges and collects groups, x levels and the
 * smallest x step. After that begin sets the target and the marker stamp, draw handles one row at
 * a time, and end strokes the lines still pending and draws the lineparm line. Groups are numbered
 * in order of first appearance, and that number picks the colour, the pending line and the band's
 * last edge.
 */
#include "graphengine/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "graphengine/plot_options.h"

namespace graph_engine {
namespace {
struct KindName {
  std::string_view element;
  PlotKind kind;
};
constexpr KindName kKinds[] = {
    {"StatScatter", PlotKind::scatter}, {"StatSeries", PlotKind::series},     {"StatStep", PlotKind::step},
    {"StatNeedle", PlotKind::needle},   {"StatBar", PlotKind::bar},           {"StatHistogram", PlotKind::histogram},
    {"StatBand", PlotKind::band},       {"StatFringe", PlotKind::fringe},     {"StatLineParm", PlotKind::lineparm},
};

}  // namespace

// Quotes and parentheses are skipped without ending a name, so "(a, 'b c')" gives a, b and c. Runs
// of separators add no empty names.
std::vector<std::string> names_in(std::string_view list) {
  std::vector<std::string> out;
  std::string current;
  for (char c : list) {
    if (c == ' ' || c == ',') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else if (c != '"' && c != '\'' && c != '(' && c != ')') {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

namespace {

// Besides the legend's swatch, this decides in make which colour attribute a kind reads.
Swatch swatch_of(PlotKind k) {
  switch (k) {
    case PlotKind::scatter: return Swatch::marker;
    case PlotKind::bar:
    case PlotKind::histogram:
    case PlotKind::band: return Swatch::fill;
    default: return Swatch::line;
  }
}
}  // namespace

std::unique_ptr<Plot> Plot::make(const ViewNode& node, const std::vector<Variable>& variables, size_t style_index,
                                 const StyleScheme& style, EngineLog& log, const std::string& file) {
  const auto k = std::find_if(std::begin(kKinds), std::end(kKinds), [&](const KindName& n) { return n.element == node.name; });
  if (k == std::end(kKinds)) return nullptr;
  std::unique_ptr<Plot> p(new Plot());
  p->kind_ = k->kind;
  // Only pointers are kept, so the variables and the style must outlive the plot.
  p->variables_ = &variables;
  p->style_ = &style;
  p->name_ = std::string(node.attr("name"));
  p->legend_label_ = std::string(node.attr("legendlabel"));
  PlotOptions o(node, variables, log, file);
  const auto var = [&](std::string_view key, bool needed) { return o.column(key, needed); };
  const bool needs_x = p->kind_ != PlotKind::lineparm;
  const bool needs_y = p->kind_ != PlotKind::lineparm && p->kind_ != PlotKind::fringe && p->kind_ != PlotKind::band;
  // An index of -1 means that the plot has no such variable; the code that reads rows tests for
  // it.
  p->x_ = needs_x ? var("xvar", true) : -1;
  p->y_ = needs_y ? var("yvar", true) : -1;
  if (node.has("groupvar")) p->group_ = var("groupvar", false);
  if (node.has("datalabelvar")) p->label_ = var("datalabelvar", false);
  if (p->kind_ == PlotKind::band) {
    p->upper_ = node.has("yuppervar") ? var("yuppervar", false) : -1;
    p->lower_ = node.has("ylowervar") ? var("ylowervar", false) : -1;
    p->upper_constant_ = number_or(node.attr("yupper"), 0);
    p->lower_constant_ = number_or(node.attr("ylower"), 0);
    p->outline_ = is_on(node.attr("lines"));
  }
  if (p->kind_ == PlotKind::scatter || p->kind_ == PlotKind::bar) p->errors_.read(o);
  // A tip name that the data lacks is left out and does not fail the plot.
  for (const std::string& n : names_in(node.attr("tip"))) {
    const int32_t i = find_variable(variables, n);
    if (i >= 0) p->tips_.push_back(i);
  }
  if (o.failed()) return nullptr;
  p->x_title_ = p->variable_title(p->x_);
  // A histogram's heights and a band's ends are not one variable of the data.
  if (p->kind_ != PlotKind::histogram) p->y_title_ = p->variable_title(p->y_);
  p->slope_ = number_or(node.attr("slope"), 0);
  p->intercept_ = number_or(node.attr("yintercept"), 0);
  p->markers_ = is_on(node.attr("markers"));
  p->bar_width_ = std::clamp(number_or(node.attr("barwidth"), 0.85), 0.05, 1.0);
  p->marker_size_ = std::clamp(number_or(node.attr("markersize"), 7), 1.0, 100.0);
  p->colour_ = style.data_colour(style_index);
  const std::string_view colour_key = p->kind_ == PlotKind::scatter ? "markercolor"
                                      : swatch_of(p->kind_) == Swatch::fill ? "fillcolor"
                                                                            : "linecolor";
  Rgb given;
  // A given colour also turns off the colours by group, both in colour_of and in the legend, which
  // then has a single entry.
  p->colour_given_ = parse_colour(node.attr(colour_key), &given);
  if (p->colour_given_) p->colour_ = given;
  return p;
}

void Plot::gather(const Row& row) {
  if (group_ >= 0 && !row[group_].missing) add_level(&groups_, row[group_].text);
  if (x_ >= 0 && !row[x_].missing) {
    if (!(*variables_)[x_].numeric) {
      x_discrete_ = true;
      add_level(&x_levels_, row[x_].text);
    } else {
      const double x = row[x_].number;
      x_range_.add(x);
      // The step is taken between successive rows, not sorted values, and repeats are ignored: 10,
      // 20, 20, 25 gives 5. Zero means no step has been found yet. draw uses it as the bar width
      // on an axis that is not discrete.
      const double step = std::fabs(x - last_x_);
      if (have_last_x_ && step > 0 && (min_step_ == 0 || step < min_step_)) min_step_ = step;
      last_x_ = x;
      have_last_x_ = true;
    }
  }
  double v;
  if (value(row, y_, &v)) y_range_.add(v);
  if (kind_ == PlotKind::band) {
    y_range_.add(value(row, upper_, &v) ? v : upper_constant_);
    y_range_.add(value(row, lower_, &v) ? v : lower_constant_);
  }
  if (errors_.any()) errors_.gather(row, *variables_, &x_range_, &y_range_);
  // These kinds are drawn from the baseline at zero, so the y axis has to take zero in.
  if (kind_ == PlotKind::bar || kind_ == PlotKind::histogram || kind_ == PlotKind::needle) y_range_.add(0.0);
  if (kind_ == PlotKind::histogram && min_step_ > 0) {
    // the outer bins reach half a bin beyond their midpoints
    x_range_.add(x_range_.min - min_step_ / 2);
    x_range_.add(x_range_.max + min_step_ / 2);
  }
}

// Pending lines and band edges are dropped, so nothing from an earlier target is carried over. The
// stamp's radius is half the scaled marker size: size 7 at scale 2 gives 7 pixels.
void Plot::begin(const DrawTarget& target) {
  t_ = target;
  lines_.clear();
  last_band_.clear();
  stamp_ = std::make_unique<MarkerStamp>(marker_size_ * t_.scale / 2, cairo_get_antialias(t_.cr) != CAIRO_ANTIALIAS_NONE);
}

// Rows without a group value share index 0 with the first group, as do the rows of a plot without
// groups.
size_t Plot::group_of(const Row& row) const {
  return group_ >= 0 && !row[group_].missing ? level_index(groups_, row[group_].text) : 0;
}

Rgb Plot::colour_of(const Row& row) const {
  return group_ >= 0 && !colour_given_ ? style_->data_colour(group_of(row)) : colour_;
}

// Builds text such as "Height = 60, Weight = .", where the point stands for a missing value.
// Without tip variables it shows x and y.
std::string Plot::tip(const Row& row) const {
  std::string out;
  const auto add = [&](int32_t var) {
    if (var < 0) return;
    if (!out.empty()) out += ", ";
    out += (*variables_)[var].label + " = " + (row[var].missing ? std::string(".") : row[var].text);
  };
  if (tips_.empty()) {
    add(x_);
    add(y_);
  }
  for (int32_t v : tips_) add(v);
  return out;
}

bool Plot::x_at(const Row& row, double* fx) const {
  if (x_ < 0 || row[x_].missing) return false;
  *fx = (*variables_)[x_].numeric ? t_.x->at(row[x_].number) : t_.x->at(row[x_].text);
  // On a linear axis a point left of the area is let through; on the others a negative position is
  // refused, with 1e-9 allowed for rounding.
  return *fx >= -1e-9 || t_.x->kind() == AxisScale::Kind::linear;
}

// Zero has no logarithm, so on a log axis bars and needles start at the bottom. When zero lies
// outside the axis, the clamp moves the baseline to the nearer edge.
double Plot::baseline() const {
  const double at0 = t_.y->kind() == AxisScale::Kind::log ? 0.0 : t_.y->at(0.0);
  return std::clamp(at0, 0.0, 1.0);
}

void Plot::marker(double px, double py, Rgb c, const std::string& title) {
  stamp_->paint(cairo_get_target(t_.cr), px, py, c);
  if (t_.map) t_.map->circle(px, py, stamp_->radius(), title);
}

void Plot::stroke_line(double x0, double y0, double x1, double y1, Rgb c) {
  cairo_set_source_rgb(t_.cr, c.r, c.g, c.b);
  cairo_set_line_width(t_.cr, 1.5 * t_.scale);
  cairo_move_to(t_.cr, x0, y0);
  cairo_line_to(t_.cr, x1, y1);
  cairo_stroke(t_.cr);
}

void Plot::fill_rect(double x0, double y0, double x1, double y1, Rgb c, const std::string& title) {
  // The corners may come in either order, since a bar for a negative value hangs below the
  // baseline, but cairo wants the top left corner and a positive size.
  cairo_rectangle(t_.cr, std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0));
  cairo_set_source_rgb(t_.cr, c.r, c.g, c.b);
  // The path is preserved so that the outline can be stroked along it.
  cairo_fill_preserve(t_.cr);
  cairo_set_source_rgb(t_.cr, 0, 0, 0);
  cairo_set_line_width(t_.cr, 1.0 * t_.scale);
  cairo_stroke(t_.cr);
  if (t_.map) t_.map->rect(x0, y0, x1, y1, title);
}

// Strokes the vertices so far and keeps the last one, so that the next part joins on without a
// break. A single vertex draws nothing. The open column is closed first, or its extremes would be
// missing from the path.
void Plot::flush(Polyline* line) {
  close_column(line);
  if (line->points.size() >= 2) {
    cairo_set_source_rgb(t_.cr, line->colour.r, line->colour.g, line->colour.b);
    cairo_set_line_width(t_.cr, 1.5 * t_.scale);
    cairo_move_to(t_.cr, line->points[0].x, line->points[0].y);
    for (size_t i = 1; i < line->points.size(); ++i) cairo_line_to(t_.cr, line->points[i].x, line->points[i].y);
    cairo_stroke(t_.cr);
  }
  if (!line->points.empty()) line->points.erase(line->points.begin(), line->points.end() - 1);  // the next part starts here
}

// Adds the extremes in the order they came, then the last point, leaving out a vertex equal to the
// one before. For y values 5, 9, 2, 7 in one column, 5 is in already and 9, 2, 7 follow.
void Plot::close_column(Polyline* line) {
  if (!line->column_open) return;
  line->column_open = false;
  if (line->count == 1) return;  // its one point is in already
  const bool low_first = line->low_at <= line->high_at;
  const Point a = low_first ? line->low : line->high, b = low_first ? line->high : line->low;
  for (const Point& p : {a, b, line->last})
    if (line->points.empty() || line->points.back().x != p.x || line->points.back().y != p.y) line->points.push_back(p);
}

void Plot::add_vertex(Polyline* line, Point p) {
  constexpr size_t kMostPending = 256;
  // Points whose x has the same whole part share a column, but only while they follow each other;
  // a later return to that column opens it anew.
  const double column = std::floor(p.x);
  if (line->column_open && column == line->column) {
    ++line->count;
    // Low and high go by pixel coordinate, which grows downwards, so low is the uppermost point in
    // the picture.
    if (p.y < line->low.y) line->low = p, line->low_at = line->count;
    if (p.y > line->high.y) line->high = p, line->high_at = line->count;
    line->last = p;
    return;
  }
  close_column(line);
  // This bounds the memory a group's line takes, however many rows there are. The vertex that
  // flush keeps connects to the new point.
  if (line->points.size() >= kMostPending) flush(line);
  // A column's first point is stored at once, which is why close_column has nothing to add when
  // the count is 1.
  line->points.push_back(p);
  line->column_open = true;
  line->column = column;
  line->low = line->high = line->last = p;
  line->low_at = line->high_at = 0;
  line->count = 1;
}

void Plot::connect(const Row& row, double px, double py) {
  Polyline& line = lines_[group_of(row)];
  line.colour = colour_of(row);
  // A step runs level to the new x and then up or down: from (10, 50) to (30, 20) it passes (30,
  // 50). While a column is open the newest point is in line.last, not yet in points.
  if (kind_ == PlotKind::step && !line.points.empty()) add_vertex(&line, {px, line.column_open ? line.last.y : line.points.back().y});
  add_vertex(&line, {px, py});
  const std::string title = tip(row);
  if (markers_) {
    // Without visible markers the image map still gets a circle at the point, so its tip remains
    // available.
    marker(px, py, line.colour, title);
  } else if (t_.map) {
    t_.map->circle(px, py, marker_size_ * t_.scale / 2, title);
  }
}

// Fills the four-sided piece between the group's previous edges and this row's; the first row just
// stores its edges. A row with a missing edge leaves last_band_ as it was, so the next piece spans
// the gap.
void Plot::draw_band(const Row& row, double fx) {
  double up = upper_constant_, lo = lower_constant_;
  if (upper_ >= 0 && !value(row, upper_, &up)) return;
  if (lower_ >= 0 && !value(row, lower_, &lo)) return;
  const Point u{t_.area.px(fx), t_.area.py(t_.y->at(up))}, l{t_.area.px(fx), t_.area.py(t_.y->at(lo))};
  const size_t g = group_of(row);
  const auto it = last_band_.find(g);
  if (it != last_band_.end()) {
    const auto [pu, pl] = it->second;
    const Rgb c = colour_of(row);
    cairo_move_to(t_.cr, pu.x, pu.y);
    cairo_line_to(t_.cr, u.x, u.y);
    cairo_line_to(t_.cr, l.x, l.y);
    cairo_line_to(t_.cr, pl.x, pl.y);
    cairo_close_path(t_.cr);
    cairo_set_source_rgb(t_.cr, c.r, c.g, c.b);
    cairo_fill(t_.cr);
    if (outline_) {
      stroke_line(pu.x, pu.y, u.x, u.y, c);
      stroke_line(pl.x, pl.y, l.x, l.y, c);
    }
  }
  last_band_[g] = {u, l};
}

void Plot::draw(const Row& row) {
  if (kind_ == PlotKind::lineparm) return;
  double fx;
  if (!x_at(row, &fx)) return;
  const double px = t_.area.px(fx);
  if (kind_ == PlotKind::band) return draw_band(row, fx);
  if (kind_ == PlotKind::fringe) {
    // Position 0 is the area's bottom and pixels count downwards, so subtracting makes the tick
    // point up.
    const double bottom = t_.area.py(0);
    return stroke_line(px, bottom, px, bottom - 8 * t_.scale, colour_of(row));
  }
  double y;
  if (!value(row, y_, &y)) {
    if (kind_ == PlotKind::series || kind_ == PlotKind::step) {  // a gap breaks the line
      const auto it = lines_.find(group_of(row));
      if (it != lines_.end()) {
        // What is pending is stroked first; erasing the line then removes the vertex flush kept,
        // to which the next point would otherwise connect.
        flush(&it->second);
        lines_.erase(it);
      }
    }
    return;
  }
  const double fy = t_.y->at(y);
  if (t_.y->kind() == AxisScale::Kind::log && fy < 0) return;
  const double py = t_.area.py(fy);
  switch (kind_) {
    case PlotKind::scatter:
      // Error bars go first so that the marker lies over them; for bars the order is reversed, as
      // the fill would hide them.
      errors_.draw(row, *variables_, t_, px, py, colour_of(row));
      marker(px, py, colour_of(row), tip(row));
      if (label_ >= 0 && !row[label_].missing) {
        cairo_move_to(t_.cr, px + marker_size_ * t_.scale * 0.7, py - marker_size_ * t_.scale * 0.3);
        cairo_show_text(t_.cr, row[label_].text.c_str());
      }
      return;
    case PlotKind::series:
    case PlotKind::step: return connect(row, px, py);
    case PlotKind::needle: {
      const Rgb c = colour_of(row);
      stroke_line(px, t_.area.py(baseline()), px, py, c);
      return marker(px, py, c, tip(row));
    }
    case PlotKind::bar:
    case PlotKind::histogram: {
      // The width available to a bar in pixels: the category's band, or the smallest x step. On a
      // linear axis from 0 to 100 over 500 pixels, a step of 5 gives 25, and a bar width of 0.85
      // makes half 10.625. Without a step it is a tenth of the area.
      const double band = t_.x->kind() == AxisScale::Kind::discrete
                              ? t_.x->band() * t_.area.w
                              : (min_step_ > 0 ? std::fabs(t_.area.px(t_.x->at(min_step_)) - t_.area.px(t_.x->at(0.0)))
                                               : t_.area.w / 10);
      const double half = (kind_ == PlotKind::bar ? bar_width_ : 1.0) * band / 2;
      fill_rect(px - half, t_.area.py(baseline()), px + half, py, colour_of(row), tip(row));
      // A bar's error bars are black over its fill unless the element gives their colour.
      return errors_.draw(row, *variables_, t_, px, py, Rgb{0, 0, 0});
    }
    default: return;
  }
}

void Plot::end() {
  for (auto& [group, line] : lines_) flush(&line);
  lines_.clear();
  if (kind_ != PlotKind::lineparm || t_.x->kind() != AxisScale::Kind::linear || t_.y->kind() != AxisScale::Kind::linear)
    return;
  // Two end points are enough because both axes are linear: slope 2 and intercept 1 over x from 0
  // to 10 run from y = 1 to 21.
  const double x0 = t_.x->low(), x1 = t_.x->high();
  cairo_save(t_.cr);
  cairo_rectangle(t_.cr, t_.area.x, t_.area.y, t_.area.w, t_.area.h);
  // The ends may lie above or below the y axis's range, so the line is clipped to the area; the
  // restore keeps the clip from affecting later drawing.
  cairo_clip(t_.cr);
  stroke_line(t_.area.px(0), t_.area.py(t_.y->at(intercept_ + slope_ * x0)), t_.area.px(1),
              t_.area.py(t_.y->at(intercept_ + slope_ * x1)), colour_);
  cairo_restore(t_.cr);
}

// Grouped entries use the same index for the colour as colour_of, so legend and picture agree. A
// single entry takes its label from the legend label, then the y variable's label, then the plot's
// name.
std::vector<LegendEntry> Plot::legend_entries() const {
  std::vector<LegendEntry> out;
  const Swatch s = swatch_of(kind_);
  if (group_ >= 0 && !colour_given_) {
    for (size_t i = 0; i < groups_.size(); ++i) out.push_back({groups_[i], style_->data_colour(i), s});
    return out;
  }
  std::string label = legend_label_;
  if (label.empty() && y_ >= 0) label = (*variables_)[y_].label;
  if (label.empty()) label = name_;
  out.push_back({label, colour_, s});
  return out;
}

}  // namespace graph_engine
