/*
 * Runs one cell of a graph: its plots, the axes they share and the boxes they are drawn in. Axis
 * elements and offsets supply the settings, gather() feeds the rows to the plots, and
 * make_scales() merges the plots' ranges and categories into scales. place() needs those scales,
 * because the room beside the wall depends on the tick labels, and it sets the wall and data area
 * that draw_frame() and begin() use. After begin() the rows are passed on again through draw(),
 * and end() closes the plots.
 */
#include "graphengine/cell.h"

#include <algorithm>
#include <cmath>
#include <strings.h>

#include "graphengine/plot_options.h"

namespace graph_engine {
namespace {
// Lengths before scaling. room() reserves space with the same numbers the axis drawing uses, so
// the two must change together or labels overlap or overrun the cell.
constexpr double kTickLength = 5;
constexpr double kValueSize = 10;
constexpr double kLabelSize = 11;
constexpr double kGap = 4;
constexpr double kPad = 6;
}  // namespace

// Measures in whatever font is current on the context, so the caller selects font and size first.
double text_width(cairo_t* cr, const std::string& text) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  return e.x_advance;
}

// An empty list or ALL alone leaves the settings as they are. Otherwise the list is complete:
// TICKS LABEL turns the tick values off, and a list with none of the three words turns everything
// off.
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
  Axis* a = type == "X" ? &x_ : type == "Y" ? &y_ : type == "X2" ? &x2_ : type == "Y2" ? &y2_ : nullptr;
  if (!a) return;
  AxisText* t = &a->text;
  t->given = true;
  // Tells an empty label from an absent one: the first stays blank, the second takes a plot's
  // title in make_scales().
  t->label_given = axis.has("label");
  t->label = std::string(axis.attr("label"));
  const std::string_view scale = axis.has("scale") ? axis.attr("scale") : axis.attr("axistype");
  // The length test comes first since the view need not end in a null, and it lets only the bare
  // word count, in either case.
  t->options.log = scale.size() == 3 && strncasecmp(scale.data(), "log", 3) == 0;
  t->options.integer = is_on(axis.attr("integer"));
  t->options.threshold_min = std::clamp(number_or(axis.attr("thresholdmin"), 1), 0.0, 1.0);
  t->options.threshold_max = std::clamp(number_or(axis.attr("thresholdmax"), 1), 0.0, 1.0);
  t->format = TickFormat(axis.attr("valueformat"));
  t->font = TickFont(axis);
  read_display(axis.attr("display"), t);
}

// The largest offset among the plots wins, 0.1 and 0.2 giving 0.2; a value outside 0 to 1 is
// ignored.
void Cell::add_offsets(const ViewNode& plot) {
  static constexpr const char* kNames[offset_count] = {"xoffsetmin",  "xoffsetmax",  "yoffsetmin",  "yoffsetmax",
                                                       "x2offsetmin", "x2offsetmax", "y2offsetmin", "y2offsetmax"};
  for (int i = 0; i < offset_count; ++i) {
    if (!plot.has(kNames[i])) continue;
    const double v = number_or(plot.attr(kNames[i]), -1);
    if (v >= 0 && v <= 1) offsets_[i] = std::max(offsets_[i], v);
  }
}

void Cell::gather(const Row& row) {
  for (auto& p : plots_) p->gather(row);
}

void Cell::make_scales() {
  for (auto& p : plots_) {
    // A plot may complete its ranges here, as the bivariate histogram does, so this must precede
    // the reads below.
    p->gathered();
    Axis& xa = p->on_x2() ? x2_ : x_;
    Axis& ya = p->on_y2() ? y2_ : y_;
    xa.used = ya.used = true;
    if (p->x_discrete()) {
      xa.discrete = true;
      for (const std::string& l : p->x_levels())
        if (std::find(xa.levels.begin(), xa.levels.end(), l) == xa.levels.end()) xa.levels.push_back(l);
    }
    xa.range.add(p->x_range());
    ya.range.add(p->y_range());
    // The first plot with a title names the axis, since later ones find the label filled.
    if (!xa.text.label_given && xa.text.label.empty()) xa.text.label = p->x_title();
    if (!ya.text.label_given && ya.text.label.empty()) ya.text.label = p->y_title();
  }
  for (Axis* a : {&x_, &y_, &x2_, &y2_}) {
    if (!a->used) continue;
    const bool vertical = a->side == Side::left || a->side == Side::right;
    a->scale = a->discrete && !vertical ? AxisScale::discrete(std::move(a->levels))
                                        : AxisScale::numeric(a->range, a->text.options);
  }
}

std::string Cell::tick_label(const Axis& a, const Tick& t) {
  return a.scale.kind() == AxisScale::Kind::discrete ? t.label : a.text.format.label(t.value, t.label);
}

double Cell::values_width(cairo_t* cr, const Axis& a, double scale) const {
  if (!a.text.values) return 0;
  cairo_save(cr);
  a.text.font.select(cr, kValueSize, scale);
  double widest = 0;
  for (const Tick& t : a.scale.ticks()) widest = std::max(widest, text_width(cr, tick_label(a, t)));
  cairo_restore(cr);
  return widest;
}

// For a vertical axis the widest value counts, for a horizontal one the text height. At scale 1,
// with values 10 high and a label, a bottom axis takes 10 + 5 + 2 * 4 + 11 + 4 = 38.
double Cell::room(cairo_t* cr, const Axis& a, double scale) const {
  const bool vertical = a.side == Side::left || a.side == Side::right;
  const double values = vertical ? values_width(cr, a, scale) : (a.text.values ? a.text.font.size(kValueSize) * scale : 0);
  const double label = a.text.shown().empty() ? 0 : (kLabelSize + kGap) * scale;
  return values + (kTickLength + 2 * kGap) * scale + label;
}

double Cell::pad(Offset given, Offset second, double length, double fallback) const {
  const double offset = offsets_[given] >= 0 ? offsets_[given] : offsets_[second];
  // Capping each end at 0.45 leaves at least a tenth of the wall for the data; an offset of 0.2 on
  // a wall 300 wide gives 60.
  return offset >= 0 ? std::min(offset, 0.45) * length : fallback;
}

void Cell::place(cairo_t* cr, const Box& outer, double scale) {
  const double left = room(cr, y_, scale);
  const double bottom = room(cr, x_, scale);
  // The second axes leave just a small margin when unused, whereas x and y reserve their room
  // either way.
  const double right = y2_.used ? room(cr, y2_, scale) : 8 * scale;
  const double top = x2_.used ? room(cr, x2_, scale) : 6 * scale;
  wall_ = Box{outer.x + left, outer.y + top, std::max(1.0, outer.w - left - right), std::max(1.0, outer.h - top - bottom)};
  // Category bands already keep the outer categories half a band from the ends, so they need no
  // padding.
  const double px = x_.scale.kind() == AxisScale::Kind::discrete ? 0 : std::min(kPad * scale, wall_.w / 4);
  const double py = std::min(kPad * scale, wall_.h / 4);
  const double lo_x = pad(x_min, x2_min, wall_.w, px), hi_x = pad(x_max, x2_max, wall_.w, px);
  const double lo_y = pad(y_min, y2_min, wall_.h, py), hi_y = pad(y_max, y2_max, wall_.h, py);
  // The upper padding shifts the top edge because canvas y grows downward.
  area_ = Box{wall_.x + lo_x, wall_.y + hi_y, std::max(1.0, wall_.w - lo_x - hi_x), std::max(1.0, wall_.h - lo_y - hi_y)};
}

void Cell::draw_frame(cairo_t* cr, const StyleScheme& style, double scale, LayoutRecord* record) const {
  const Rgb wall = style.wall(), axis = style.axis();
  // A cell with a label shows only a framed caption, with no axes and nothing written to the
  // record.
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
  for (const Axis* a : {&x_, &y_, &x2_, &y2_})
    if (a->used) draw_axis(cr, style, scale, record, *a);
}

// One axis's ticks and tick values along its side of the wall, then its label.
void Cell::draw_axis(cairo_t* cr, const StyleScheme& style, double scale, LayoutRecord* record, const Axis& a) const {
  const Rgb axis = style.axis(), text = style.text();
  const bool vertical = a.side == Side::left || a.side == Side::right;
  // Outward from the wall: down, left, up or right.
  const double out = a.side == Side::bottom || a.side == Side::right ? 1 : -1;
  const double edge = a.side == Side::bottom ? wall_.y + wall_.h
                      : a.side == Side::top  ? wall_.y
                      : a.side == Side::left ? wall_.x
                                             : wall_.x + wall_.w;
  const double size = a.text.font.size(kValueSize) * scale;
  const double reach = edge + out * (kTickLength + kGap) * scale;  // where the tick values begin
  double widest = 0;
  for (const Tick& t : a.scale.ticks()) {
    const double at = vertical ? area_.py(t.at) : area_.px(t.at);
    if (a.text.ticks) {
      const double end = edge + out * kTickLength * scale;
      if (vertical) tick_mark(cr, axis, scale, edge, at, end, at);
      else tick_mark(cr, axis, scale, at, edge, at, end);
    }
    if (a.text.values) {
      const std::string label = tick_label(a, t);
      cairo_save(cr);
      a.text.font.select(cr, kValueSize, scale);
      cairo_set_source_rgb(cr, text.r, text.g, text.b);
      const double w = text_width(cr, label);
      widest = std::max(widest, w);
      // Left values are right-aligned to end at reach. Text is placed by its baseline, so 0.35 of
      // the size lowers it to centre it roughly on the tick.
      if (vertical) cairo_move_to(cr, out > 0 ? reach : reach - w, at + size * 0.35);
      else cairo_move_to(cr, at - w / 2, out > 0 ? reach + size : reach);
      cairo_show_text(cr, label.c_str());
      cairo_restore(cr);
      if (record) record->value(a.record_name, at, w, label);
    }
    if (record && (a.text.ticks || a.text.values)) record->tick(a.record_name, t.value, at);
  }
  // draw_axis_label() sets no colour of its own, and tick_mark() leaves the axis colour current.
  cairo_set_source_rgb(cr, text.r, text.g, text.b);
  draw_axis_label(cr, scale, record, a, vertical ? widest : (a.text.values ? size : 0));
}

// The label beyond the tick values (`values`: the room they took across the
// axis), in the canvas's current colour.
void Cell::draw_axis_label(cairo_t* cr, double scale, LayoutRecord* record, const Axis& a, double values) const {
  const std::string& label = a.text.shown();
  if (label.empty()) return;
  cairo_set_font_size(cr, kLabelSize * scale);
  const double w = text_width(cr, label);
  const double beyond = (kTickLength + 2 * kGap) * scale + values;
  cairo_save(cr);
  switch (a.side) {
    case Side::bottom: cairo_move_to(cr, area_.px(0.5) - w / 2, wall_.y + wall_.h + beyond + kLabelSize * scale); break;
    case Side::top: cairo_move_to(cr, area_.px(0.5) - w / 2, wall_.y - beyond); break;
    case Side::left:
      // Turned a quarter to the left, the text runs upward, so it starts half its width below the
      // middle; on the right side it runs downward and starts above.
      cairo_move_to(cr, wall_.x - beyond - kGap * scale, area_.py(0.5) + w / 2);
      cairo_rotate(cr, -M_PI / 2);
      break;
    case Side::right:
      cairo_move_to(cr, wall_.x + wall_.w + beyond + kGap * scale, area_.py(0.5) - w / 2);
      cairo_rotate(cr, M_PI / 2);
      break;
  }
  cairo_show_text(cr, label.c_str());
  cairo_restore(cr);
  if (record) record->label(a.record_name, label);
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
  // The targets hold pointers to this cell's scales, so the scales must not move or be rebuilt
  // until the plots are done drawing.
  for (auto& p : plots_)
    p->begin(DrawTarget{cr, area_, p->on_x2() ? &x2_.scale : &x_.scale, p->on_y2() ? &y2_.scale : &y_.scale, map, scale});
}

void Cell::draw(const Row& row) {
  // Plots paint row by row, so a later row of the first plot can cover an earlier row of the
  // second.
  for (auto& p : plots_) p->draw(row);
}

void Cell::end() {
  for (auto& p : plots_) p->end();
}

}  // namespace graph_engine
