/*
 * Draws box plots in two passes over statistic rows. In the first, gather() collects categories,
 * groups and the value range, and files each box statistic under its category and group. begin()
 * then draws the finished boxes and the optional connecting lines, and draw() paints only outliers
 * as the rows come round again. Both passes classify rows with stat_of() and find their box with
 * key_of(), so the level lists built by gather() must be complete before drawing starts.
 */
#include "graphengine/box_plot.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace graph_engine {
namespace {
// The order must match the Stat enum, since the position of a name is its code.
constexpr const char* kStatNames[] = {"LOW", "Q1", "MEDIAN", "Q3", "HIGH", "MEAN", "STD", "N", "OUTLIER", "FAROUTLIER"};
// The notch's half height is this many standard errors of the median (1.58 IQR / sqrt(n)).
constexpr double kNotch = 1.58;

}  // namespace

std::unique_ptr<PlotBase> BoxPlot::make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file) {
  PlotOptions o(node, variables, log, file);
  std::unique_ptr<BoxPlot> p(new BoxPlot());
  p->y_ = o.column("yvar", true);
  p->stat_ = o.column("statvar", true);
  if (o.has("xvar")) p->x_ = o.column("xvar", false);
  if (o.has("groupvar")) p->group_ = o.column("groupvar", false);
  if (o.has("datalabelvar")) p->label_ = o.column("datalabelvar", false);
  // Later code indexes rows with y_ and stat_ unchecked, so a failed lookup must end here;
  // optional columns stay at -1 when absent and are tested before use.
  if (o.failed()) return nullptr;
  // The plot keeps plain pointers to the variables and the style, so both must outlive it.
  p->variables_ = &variables;
  p->style_ = &style;
  p->name_ = std::string(o.text("name"));
  p->legend_label_ = std::string(o.text("legendlabel"));
  p->notches_ = o.on("notches");
  p->label_far_ = o.on("labelfar");
  p->box_width_ = std::clamp(o.number("boxwidth", 0.5), 0.05, 1.0);
  p->cap_shape_ = std::string(o.text("capshape", "serif"));
  p->connect_ = std::string(o.text("connect"));
  p->colour_ = option_colour(node, "fillcolor", style.data_colour(style_index));
  p->fault_ = FaultPlace{&log, file, node.name, node.line};
  p->x_discrete_ = true;
  return p;
}

int BoxPlot::stat_of(const Row& row) const {
  if (row[stat_].missing) return none;
  if ((*variables_)[stat_].numeric) {
    const double c = row[stat_].number;
    // A code counts only when it is whole and from 0 to 9: 3 is Q3, while 2.5, 10 or NaN gives
    // none.
    return c >= 0 && c < static_cast<int>(kStats) && c == std::floor(c) ? static_cast<int>(c) : none;
  }
  for (int i = 0; i < kStats; ++i)
    if (strcasecmp(row[stat_].text.c_str(), kStatNames[i]) == 0) return i;
  return none;
}

// A missing category shares the empty name that gather() registered, and a missing group falls to
// index 0.
BoxPlot::Key BoxPlot::key_of(const Row& row) const {
  const std::string category = x_ >= 0 && !row[x_].missing ? row[x_].text : std::string();
  const size_t g = group_ >= 0 && !row[group_].missing ? level_index(groups_, row[group_].text) : 0;
  return {level_index(x_levels_, category), g};
}

void BoxPlot::gather(const Row& row) {
  const int s = stat_of(row);
  double v;
  if (s == none || !value(row, y_, &v)) return;
  // Levels go in before key_of() looks them up, and outlier rows add theirs too.
  add_level(&x_levels_, x_ >= 0 && !row[x_].missing ? row[x_].text : std::string());
  if (group_ >= 0 && !row[group_].missing) add_level(&groups_, row[group_].text);
  // STD and N are not positions on the y axis and would stretch it.
  if (s != sd && s != count) y_range_.add(v);
  // Outliers widen the range but are not stored, as draw() meets them again. The test relies on
  // both kinds coming last among the statistics in the enum.
  if (s >= outlier) return;
  Stats& box = boxes_[key_of(row)];
  // A repeated statistic for the same box overwrites the earlier one.
  box.v[s] = v;
  box.has[s] = true;
}

// Groups share a category's band: a band of 100 with 2 groups and a box width of 0.5 gives 0.5 *
// 100 / 2 / 2 = 12.5.
double BoxPlot::half_width() const {
  const double groups = static_cast<double>(std::max<size_t>(1, groups_.size()));
  return box_width_ * t_.x->band() * t_.area.w / groups / 2;
}

// Splits the band into equal slots and takes the middle of one: with a band of 100 and 2 groups
// the centres lie 25 left and 25 right of the category's middle.
double BoxPlot::centre(const Key& k) const {
  const double groups = static_cast<double>(std::max<size_t>(1, groups_.size()));
  const double band = t_.x->band() * t_.area.w;
  const double middle = t_.area.px(t_.x->at(static_cast<double>(k.first)));
  return middle - band / 2 + band * (static_cast<double>(k.second) + 0.5) / groups;
}

Rgb BoxPlot::colour(size_t group) const { return groups_.empty() ? colour_ : style_->data_colour(group); }

// Only adds to the current path; draw_box() strokes it together with the median line.
void BoxPlot::draw_whisker(double cx, double from, double to, double half) {
  cairo_t* cr = t_.cr;
  cairo_move_to(cr, cx, t_.py(from));
  cairo_line_to(cr, cx, t_.py(to));
  const double cap = half / 2, end = t_.py(to);
  if (cap_shape_ == "none") return;
  cairo_move_to(cr, cx - cap, end);
  cairo_line_to(cr, cx + cap, end);
  if (cap_shape_ == "bracket") {
    // Canvas y grows downward, so the arms of an upper whisker go down, back toward the box.
    const double back = (to > from ? 3 : -3) * t_.scale;
    cairo_move_to(cr, cx - cap, end + back);
    cairo_line_to(cr, cx - cap, end);
    cairo_move_to(cr, cx + cap, end + back);
    cairo_line_to(cr, cx + cap, end);
  }
}

void BoxPlot::draw_box(const Key& k, const Stats& s) {
  if (!s.has[q1] || !s.has[q3]) return;
  cairo_t* cr = t_.cr;
  const double cx = centre(k), half = half_width();
  const double left = cx - half, right = cx + half, bottom = t_.py(s.v[q1]), top = t_.py(s.v[q3]);
  const bool notched = notches_ && s.has[median] && s.has[count] && s.v[count] > 0;
  cairo_new_path(cr);
  if (notched) {
    // With an interquartile range of 10 and N = 25 this is 1.58 * 10 / 5 = 3.16 either side of the
    // median.
    const double h = kNotch * (s.v[q3] - s.v[q1]) / std::sqrt(s.v[count]);
    const double m = t_.py(s.v[median]), lo = t_.py(s.v[median] - h), hi = t_.py(s.v[median] + h);
    const double in = half / 2;
    const double xs[] = {left, left, left + in, left, left, right, right, right - in, right, right};
    const double ys[] = {bottom, lo, m, hi, top, top, hi, m, lo, bottom};
    // A small N can push the notch past a quartile, so its points are held within the box. The
    // first line_to on an empty path acts as a move_to.
    for (size_t i = 0; i < std::size(xs); ++i) cairo_line_to(cr, xs[i], std::clamp(ys[i], std::min(top, bottom), std::max(top, bottom)));
    cairo_close_path(cr);
  } else {
    cairo_rectangle(cr, left, top, right - left, bottom - top);
  }
  const Rgb c = colour(k.second);
  cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.35);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, c.r * 0.6, c.g * 0.6, c.b * 0.6);
  cairo_set_line_width(cr, 1.0 * t_.scale);
  cairo_stroke(cr);
  if (s.has[high]) draw_whisker(cx, s.v[q3], s.v[high], half);
  if (s.has[low]) draw_whisker(cx, s.v[q1], s.v[low], half);
  if (s.has[median]) {
    const double m = t_.py(s.v[median]);
    cairo_move_to(cr, left, m);
    cairo_line_to(cr, right, m);
  }
  cairo_stroke(cr);
  if (s.has[mean]) {
    const double my = t_.py(s.v[mean]), r = 3.5 * t_.scale;
    cairo_move_to(cr, cx, my - r);
    cairo_line_to(cr, cx + r, my);
    cairo_line_to(cr, cx, my + r);
    cairo_line_to(cr, cx - r, my);
    cairo_close_path(cr);
    cairo_stroke(cr);
  }
  if (!t_.map) return;
  std::string title = x_levels_[k.first];
  if (!groups_.empty()) title += (title.empty() ? "" : " ") + groups_[k.second];
  title += (title.empty() ? "" : ": ") + std::string("Q1 = ") + number_label(s.v[q1]);
  if (s.has[median]) title += ", Median = " + number_label(s.v[median]);
  title += ", Q3 = " + number_label(s.v[q3]);
  t_.map->rect(left, top, right, bottom, title);
}

void BoxPlot::connect() const {
  int which = none;
  // The loop stops at MEAN, so STD and N cannot be connected; MIN and MAX below are further names
  // for LOW and HIGH.
  for (int i = 0; i <= mean; ++i)
    if (strcasecmp(connect_.c_str(), kStatNames[i]) == 0) which = i;
  if (strcasecmp(connect_.c_str(), "MIN") == 0) which = low;
  if (strcasecmp(connect_.c_str(), "MAX") == 0) which = high;
  if (which == none) return;
  for (size_t g = 0; g < std::max<size_t>(1, groups_.size()); ++g) {
    cairo_new_path(t_.cr);
    // A category without the statistic is skipped, so the line runs straight on to the next one
    // that has it.
    for (const auto& [k, s] : boxes_)  // in category order
      if (k.second == g && s.has[which]) cairo_line_to(t_.cr, centre(k), t_.py(s.v[which]));
    const Rgb c = colour(g);
    cairo_set_source_rgb(t_.cr, c.r, c.g, c.b);
    cairo_stroke(t_.cr);
  }
}

void BoxPlot::begin(const DrawTarget& target) {
  t_ = target;
  stamp_ = std::make_unique<MarkerStamp>(3.5 * t_.scale, cairo_get_antialias(t_.cr) != CAIRO_ANTIALIAS_NONE);
  bool any = false;
  for (const auto& [k, s] : boxes_) any = any || (s.has[q1] && s.has[q3]);
  if (!any) {
    fault_.fault("the box plot's data has no statistic rows (Q1 and Q3 of a box); the plot draws nothing");
    // An empty boxes_ makes draw() return at once, so no outliers appear without a box.
    boxes_.clear();
    return;
  }
  cairo_save(t_.cr);
  for (const auto& [k, s] : boxes_) draw_box(k, s);
  connect();
  cairo_restore(t_.cr);
}

void BoxPlot::draw(const Row& row) {
  if (boxes_.empty()) return;
  const int s = stat_of(row);
  double v;
  if ((s != outlier && s != far_outlier) || !value(row, y_, &v)) return;
  const Key k = key_of(row);
  const double cx = centre(k), cy = t_.py(v);
  const Rgb c = colour(k.second);
  const bool labelled = label_ >= 0 && !row[label_].missing && (!label_far_ || s == far_outlier);
  if (s == far_outlier) {
    stamp_->paint(cairo_get_target(t_.cr), cx, cy, c);
  } else {
    // A near outlier is a ring around a light fill, told apart from a far one.
    cairo_new_path(t_.cr);
    cairo_arc(t_.cr, cx, cy, stamp_->radius(), 0, 2 * std::numbers::pi);
    cairo_set_source_rgba(t_.cr, c.r, c.g, c.b, 0.35);
    cairo_fill_preserve(t_.cr);
    cairo_set_source_rgb(t_.cr, c.r, c.g, c.b);
    cairo_set_line_width(t_.cr, 1.0 * t_.scale);
    cairo_stroke(t_.cr);
  }
  if (labelled) {
    cairo_move_to(t_.cr, cx + stamp_->radius() + 2 * t_.scale, cy + 3 * t_.scale);
    cairo_show_text(t_.cr, row[label_].text.c_str());
  }
  if (t_.map)
    t_.map->circle(cx, cy, stamp_->radius(),
                   (labelled ? row[label_].text + ": " : std::string()) + kStatNames[s] + " = " + row[y_].text);
}

std::vector<LegendEntry> BoxPlot::legend_entries() const {
  std::vector<LegendEntry> out;
  if (!groups_.empty()) {
    for (size_t i = 0; i < groups_.size(); ++i) out.push_back({groups_[i], colour(i), Swatch::fill});
    return out;
  }
  // Without groups one entry stands for the plot, named by the legend label, else the plot's name,
  // else the y variable's label.
  std::string label = legend_label_.empty() ? name_ : legend_label_;
  if (label.empty() && y_ >= 0) label = (*variables_)[y_].label;
  out.push_back({label, colour_, Swatch::fill});
  return out;
}

}  // namespace graph_engine
