#include "graphengine/cell.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "graphengine/plot_options.h"

namespace graph_engine {
namespace {
constexpr double kTickLength = 5;
constexpr double kValueSize = 10;
constexpr double kLabelSize = 11;
constexpr double kGap = 4;
constexpr double kPad = 6;
}  // namespace

double text_width(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

void Cell::read_display(std::string_view display, AxisText* t) {
  const std::vector<std::string> words = names_in(display);
  if (words.empty() || (words.size() == 1 && strcasecmp(words[0].c_str(), "ALL") == 0)) return;
  const auto named = [&](const char* word) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return strcasecmp(w.c_str(), word) == 0; });
  };
  t->ticks = named("TICKS");
  t->values = named("TICKVALUES");
  t->show_label = named("LABEL");
}

void Cell::add_axis(const ViewNode& axis) {
  const std::string_view type = axis.attr("type", "X");
  AxisText* t = type == "X" || type == "X2" ? &x_text_ : type == "Y" || type == "Y2" ? &y_text_ : nullptr;
  if (!t) return;
  t->given = true;
  t->label_given = axis.has("label");
  t->label = std::string(axis.attr("label"));
  const std::string_view scale = axis.has("scale") ? axis.attr("scale") : axis.attr("axistype");
  t->options.log = scale.size() == 3 && strncasecmp(scale.data(), "log", 3) == 0;
  t->options.integer = is_on(axis.attr("integer"));
  t->options.threshold_min = std::clamp(number_or(axis.attr("thresholdmin"), 1), 0.0, 1.0);
  t->options.threshold_max = std::clamp(number_or(axis.attr("thresholdmax"), 1), 0.0, 1.0);
  read_display(axis.attr("display"), t);
}

void Cell::gather(const Row& row) {
  for (auto& p : plots_) p->gather(row);
}

void Cell::make_scales() {
  Range xr, yr;
  std::vector<std::string> levels;
  bool discrete = false;
  for (auto& p : plots_) {
    p->gathered();
    if (p->x_discrete()) {
      discrete = true;
      for (const std::string& l : p->x_levels())
        if (std::find(levels.begin(), levels.end(), l) == levels.end()) levels.push_back(l);
    }
    xr.add(p->x_range());
    yr.add(p->y_range());
    if (!x_text_.label_given && x_text_.label.empty()) x_text_.label = p->x_title();
    if (!y_text_.label_given && y_text_.label.empty()) y_text_.label = p->y_title();
  }
  x_ = discrete ? AxisScale::discrete(std::move(levels)) : AxisScale::numeric(xr, x_text_.options);
  y_ = AxisScale::numeric(yr, y_text_.options);
}

void Cell::place(cairo_t* cr, const Box& outer, double scale) {
  cairo_set_font_size(cr, kValueSize * scale);
  double widest = 0;
  if (y_text_.values)
    for (const Tick& t : y_.ticks()) widest = std::max(widest, text_width(cr, t.label));
  const double left = widest + (kTickLength + 2 * kGap) * scale + (y_text_.shown().empty() ? 0 : (kLabelSize + kGap) * scale);
  const double bottom = (kTickLength + kGap + (x_text_.values ? kValueSize : 0) + kGap) * scale +
                        (x_text_.shown().empty() ? 0 : (kLabelSize + kGap) * scale);
  const double right = 8 * scale, top = 6 * scale;
  wall_ = Box{outer.x + left, outer.y + top, std::max(1.0, outer.w - left - right), std::max(1.0, outer.h - top - bottom)};
  const double px = x_.kind() == AxisScale::Kind::discrete ? 0 : std::min(kPad * scale, wall_.w / 4);
  const double py = std::min(kPad * scale, wall_.h / 4);
  area_ = Box{wall_.x + px, wall_.y + py, wall_.w - 2 * px, wall_.h - 2 * py};
}

void Cell::draw_frame(cairo_t* cr, const StyleScheme& style, double scale, LayoutRecord* record) const {
  const Rgb wall = style.wall(), axis = style.axis(), text = style.text();
  if (!label_.empty()) return draw_label(cr, style, scale);
  cairo_rectangle(cr, wall_.x, wall_.y, wall_.w, wall_.h);
  cairo_set_source_rgb(cr, wall.r, wall.g, wall.b);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, axis.r, axis.g, axis.b);
  cairo_set_line_width(cr, 1.0 * scale);
  cairo_stroke(cr);
  if (record) {
    record->area(area_.x, area_.y, area_.w, area_.h);
    record->wall(wall_.x, wall_.y, wall_.w, wall_.h);
  }
  if (!plots_.empty() && std::all_of(plots_.begin(), plots_.end(), [](const auto& p) { return p->draws_own_axes(); }))
    return;
  cairo_set_font_size(cr, kValueSize * scale);
  const double bottom = wall_.y + wall_.h;
  for (const Tick& t : x_.ticks()) {
    const double px = area_.px(t.at);
    if (x_text_.ticks) tick_mark(cr, axis, scale, px, bottom, px, bottom + kTickLength * scale);
    if (x_text_.values) {
      cairo_set_source_rgb(cr, text.r, text.g, text.b);
      cairo_move_to(cr, px - text_width(cr, t.label) / 2, bottom + (kTickLength + kGap + kValueSize) * scale);
      cairo_show_text(cr, t.label.c_str());
    }
    if (record && (x_text_.ticks || x_text_.values)) record->tick('X', t.value, px);
  }
  double widest = 0;
  for (const Tick& t : y_.ticks()) {
    const double py = area_.py(t.at);
    if (y_text_.ticks) tick_mark(cr, axis, scale, wall_.x, py, wall_.x - kTickLength * scale, py);
    if (y_text_.values) {
      cairo_set_source_rgb(cr, text.r, text.g, text.b);
      const double w = text_width(cr, t.label);
      widest = std::max(widest, w);
      cairo_move_to(cr, wall_.x - (kTickLength + kGap) * scale - w, py + kValueSize * scale * 0.35);
      cairo_show_text(cr, t.label.c_str());
    }
    if (record && (y_text_.ticks || y_text_.values)) record->tick('Y', t.value, py);
  }
  cairo_set_font_size(cr, kLabelSize * scale);
  cairo_set_source_rgb(cr, text.r, text.g, text.b);
  if (const std::string& label = x_text_.shown(); !label.empty()) {
    cairo_move_to(cr, area_.px(0.5) - text_width(cr, label) / 2,
                  bottom + (kTickLength + 2 * kGap + (x_text_.values ? kValueSize : 0) + kLabelSize) * scale);
    cairo_show_text(cr, label.c_str());
    if (record) record->label('X', label);
  }
  if (const std::string& label = y_text_.shown(); !label.empty()) {
    cairo_save(cr);
    cairo_move_to(cr, wall_.x - (kTickLength + 2 * kGap) * scale - widest - kGap * scale,
                  area_.py(0.5) + text_width(cr, label) / 2);
    cairo_rotate(cr, -M_PI / 2);
    cairo_show_text(cr, label.c_str());
    cairo_restore(cr);
    if (record) record->label('Y', label);
  }
}

void Cell::tick_mark(cairo_t* cr, const Rgb& colour, double scale, double x0, double y0, double x1, double y1) {
  cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
  cairo_set_line_width(cr, 1.0 * scale);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
}

void Cell::draw_label(cairo_t* cr, const StyleScheme& style, double scale) const {
  const Rgb axis = style.axis(), text = style.text();
  cairo_rectangle(cr, wall_.x, wall_.y, wall_.w, wall_.h);
  cairo_set_source_rgb(cr, axis.r, axis.g, axis.b);
  cairo_set_line_width(cr, 1.0 * scale);
  cairo_stroke(cr);
  cairo_set_font_size(cr, kLabelSize * scale);
  cairo_set_source_rgb(cr, text.r, text.g, text.b);
  cairo_move_to(cr, wall_.x + (wall_.w - text_width(cr, label_)) / 2, wall_.y + wall_.h / 2 + kLabelSize * scale * 0.35);
  cairo_show_text(cr, label_.c_str());
}

void Cell::begin(cairo_t* cr, ImageMap* map, double scale) {
  for (auto& p : plots_) p->begin(DrawTarget{cr, area_, &x_, &y_, map, scale});
}

void Cell::draw(const Row& row) {
  for (auto& p : plots_) p->draw(row);
}

void Cell::end() {
  for (auto& p : plots_) p->end();
}

}  // namespace graph_engine
