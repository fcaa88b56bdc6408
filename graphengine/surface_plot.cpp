/*
 * Draws z over an x and y grid as a tilted box of coloured cells on a cairo canvas. The rows come
 * twice: gather() collects ranges and group levels, begin() fixes the grid and the projection,
 * draw() adds a row to its node, and end() averages the nodes and paints. Nothing reaches the
 * canvas before end(), because a cell needs its four corners and the cells must be sorted by
 * depth. Whatever calls project() while painting relies on fit() having set scale_, cx_ and cy_.
 */
#include "graphengine/surface_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "graphengine/cell.h"

namespace graph_engine {
namespace {
constexpr double kRoomLeft = 44;  // for the Z axis's values
constexpr double kTick = 4;
constexpr double kTextSize = 10;
// The box's height for its side of 2: a steep field stays readable.
constexpr double kHeight = 0.6;

double radians(double degrees) { return degrees * std::numbers::pi / 180; }

// Where v falls from -1 (at low) to 1 (at high).
double unit(double v, double low, double high) { return high > low ? 2 * (v - low) / (high - low) - 1 : 0; }
}  // namespace

// Returns null when the options fail. The plot keeps the addresses of `variables` and `style`, so
// both must outlive it.
std::unique_ptr<PlotBase> SurfacePlot::make(const ViewNode& node, const std::vector<Variable>& variables,
                                            size_t style_index, const StyleScheme& style, EngineLog& log,
                                            const std::string& file) {
  PlotOptions o(node, variables, log, file);
  // The constructor is private, so std::make_unique could not reach it.
  std::unique_ptr<SurfacePlot> p(new SurfacePlot());
  p->x_ = o.column("xvar", true);
  p->y_ = o.column("yvar", true);
  p->z_ = o.column("zvar", true);
  if (o.has("topcolorgroup")) p->top_group_ = o.column("topcolorgroup", false);
  if (o.has("bottomcolorgroup")) p->bottom_group_ = o.column("bottomcolorgroup", false);
  // Leaves before variables[p->z_] is indexed below, which needs a valid z_.
  if (o.failed()) return nullptr;
  p->variables_ = &variables;
  p->style_ = &style;
  p->name_ = std::string(o.text("name"));
  const std::string_view display = o.text("display", "fill");
  p->wire_ = holds_word(display, "wire") || holds_word(display, "all");
  // With neither flag set a cell would not be painted at all, so fill is the fallback; "all" sets
  // both.
  p->fill_ = holds_word(display, "fill") || holds_word(display, "all") || !p->wire_;
  p->gridded_ = o.on("gridded");
  // Tilt is held between 0 (level with the floor) and 90 (straight down), so a farther floor point
  // is not drawn below a nearer one.
  const double r = radians(o.number("rotate", 54)), t = radians(std::clamp(o.number("tilt", 25), 0.0, 90.0));
  p->cos_r_ = std::cos(r), p->sin_r_ = std::sin(r), p->cos_t_ = std::cos(t), p->sin_t_ = std::sin(t);
  Rgb given;
  p->top_given_ = parse_colour(o.text("topcolor"), &given);
  // Without a given colour, top_ serves only the nodes that have no group when there is a group
  // column.
  p->top_ = p->top_given_ ? given : style.data_colour(style_index);
  p->bottom_ = option_colour(node, "bottomcolor", Rgb{0.63, 0.63, 0.63});
  p->line_ = option_colour(node, "linecolor", style.text());
  p->text_ = style.text();
  p->gradient_ = Gradient::unseen(style, std::string(o.text("legendlabel", variables[p->z_].label)));
  return p;
}

bool SurfacePlot::point(const Row& row, double* x, double* y, double* z) const {
  return value(row, x_, x) && value(row, y_, y) && value(row, z_, z);
}

// Uses the same test as draw(), so both passes work on the same points and a skipped row adds no
// group level either.
void SurfacePlot::gather(const Row& row) {
  double x, y, z;
  if (!point(row, &x, &y, &z)) return;
  grid_.gather(x, y, z);
  x_range_.add(x);
  y_range_.add(y);
  // Follows the range gathered so far, so the bounds are final only after the last row.
  gradient_.low = grid_.z_range().min;
  gradient_.high = grid_.z_range().max;
  // Both columns feed one list, so a value found in both has one index and one data colour, the
  // one legend_entries() shows.
  for (int32_t g : {top_group_, bottom_group_})
    if (g >= 0 && !row[g].missing) add_level(&groups_, row[g].text);
}

void SurfacePlot::begin(const DrawTarget& target) {
  t_ = target;
  // prepare() settles nx() and ny(), so the group arrays can be sized only after it.
  grid_.prepare(gridded_);
  const size_t nodes = grid_.nx() * grid_.ny();
  if (top_group_ >= 0) top_at_.assign(nodes, -1);
  if (bottom_group_ >= 0) bottom_at_.assign(nodes, -1);
  fit();
}

void SurfacePlot::draw(const Row& row) {
  double x, y, z;
  if (!point(row, &x, &y, &z)) return;
  grid_.put(x, y, z);
  // node_of() needs nodes to search; put() makes this check for itself.
  if (grid_.nx() == 0) return;
  const size_t node = grid_.node_of(x, y);
  // When several rows fall on one node the last group given wins, while their z values are
  // averaged.
  if (top_group_ >= 0 && !row[top_group_].missing)
    top_at_[node] = static_cast<int16_t>(level_index(groups_, row[top_group_].text));
  if (bottom_group_ >= 0 && !row[bottom_group_].missing)
    bottom_at_[node] = static_cast<int16_t>(level_index(groups_, row[bottom_group_].text));
}

// `node` is the cell's first corner, whose group colours the whole cell. With a top group column,
// a node still at -1 gets top_ and not the ramp; `fraction`, from 0 to 1, matters only to the
// ramp.
Rgb SurfacePlot::side_colour(bool top, size_t node, double fraction) const {
  const std::vector<int16_t>& groups = top ? top_at_ : bottom_at_;
  if (!groups.empty() && groups[node] >= 0) return style_->data_colour(static_cast<size_t>(groups[node]));
  if (!top) return bottom_;
  return top_given_ || top_group_ >= 0 ? top_ : gradient_.ramp.at(fraction);
}

std::vector<LegendEntry> SurfacePlot::legend_entries() const {
  std::vector<LegendEntry> out;
  for (size_t i = 0; i < groups_.size(); ++i) out.push_back({groups_[i], style_->data_colour(i), Swatch::fill});
  return out;
}

// Turns the ground by the rotation, then tilts it, so that height and distance both move a point
// up the canvas. At 54 degrees the corner (-1, 1) gets a = -0.59 - 0.81 = -1.40, the leftmost of
// the four.
SurfacePlot::Screen SurfacePlot::project(double u, double v, double w) const {
  const double a = u * cos_r_ - v * sin_r_, b = u * sin_r_ + v * cos_r_;
  w *= kHeight;
  // A height field seen from above is painted right when the parts farther
  // along the ground are painted first, whatever their height.
  return {cx_ + scale_ * a, cy_ - scale_ * (w * cos_t_ + b * sin_t_), b};
}

// Measures the cube's eight corners at scale 1, then picks the scale and centre that place their
// bounds in the area. At the default angles the bounds are about 2.79 wide and 2.27 high, so free
// room of 279 by 400 gives a scale near 100, limited by the width.
void SurfacePlot::fit() {
  // project() reads these members, so values left from an earlier fit would distort the bounds
  // measured below.
  scale_ = 1, cx_ = 0, cy_ = 0;
  double left = 1e300, right = -1e300, top = 1e300, bottom = -1e300;
  for (double u : {-1.0, 1.0})
    for (double v : {-1.0, 1.0})
      for (double w : {-1.0, 1.0}) {
        const Screen s = project(u, v, w);
        left = std::min(left, s.x), right = std::max(right, s.x), top = std::min(top, s.y), bottom = std::max(bottom, s.y);
      }
  // The lower limit of 1 keeps the scale positive when the area is smaller than the axis strip.
  const double room = kRoomLeft * t_.scale, w = std::max(1.0, t_.area.w - room), h = std::max(1.0, t_.area.h);
  scale_ = std::min(w / (right - left), h / (bottom - top));
  cx_ = t_.area.x + room + w / 2 - scale_ * (left + right) / 2;
  cy_ = t_.area.y + h / 2 - scale_ * (top + bottom) / 2;
}

void SurfacePlot::draw_floor() const {
  cairo_t* cr = t_.cr;
  cairo_new_path(cr);
  for (const auto& [u, v] : {std::pair{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}}) {
    const Screen s = project(u, v, -1);
    cairo_line_to(cr, s.x, s.y);
  }
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
  cairo_set_line_width(cr, 1.0 * t_.scale);
  cairo_stroke(cr);
}

void SurfacePlot::draw_z_axis() const {
  cairo_t* cr = t_.cr;
  // The leftmost corner of the floor carries the axis.
  Screen base = project(-1, -1, -1);
  double bu = -1, bv = -1;
  // The strict test keeps the earlier corner on a tie. bu and bv remember the choice, so the axis
  // line and its ticks rise from the same corner.
  for (const auto& [u, v] : {std::pair{1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}})
    if (project(u, v, -1).x < base.x) base = project(u, v, -1), bu = u, bv = v;
  const Screen top = project(bu, bv, 1);
  cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
  cairo_set_line_width(cr, 1.0 * t_.scale);
  cairo_move_to(cr, base.x, base.y);
  cairo_line_to(cr, top.x, top.y);
  cairo_stroke(cr);
  cairo_set_font_size(cr, kTextSize * t_.scale);
  const double low = grid_.z_range().min, high = grid_.z_range().max;
  for (double v : nice_ticks(low, high)) {
    // Ticks outside the data are skipped, with slack for rounding: for 0 to 100, a tick at
    // 100.00000001 still counts.
    if (high > low && (v < low - 1e-9 * (high - low) || v > high + 1e-9 * (high - low))) continue;
    const Screen s = project(bu, bv, unit(v, low, high));
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_move_to(cr, s.x, s.y);
    cairo_line_to(cr, s.x - kTick * t_.scale, s.y);
    cairo_stroke(cr);
    const std::string label = number_label(v);
    cairo_set_source_rgb(cr, text_.r, text_.g, text_.b);
    // The text ends two units short of the tick mark, and its baseline drops by 0.35 of the text
    // size to centre it roughly on the tick.
    cairo_move_to(cr, s.x - (kTick + 2) * t_.scale - text_width(cr, label), s.y + kTextSize * t_.scale * 0.35);
    cairo_show_text(cr, label.c_str());
  }
}

void SurfacePlot::draw_cells() const {
  const size_t nx = grid_.nx(), ny = grid_.ny();
  const Range& xr = grid_.x_range();
  const Range& yr = grid_.y_range();
  const double low = grid_.z_range().min, high = grid_.z_range().max;
  std::vector<Screen> nodes(nx * ny);
  for (size_t j = 0; j < ny; ++j)
    for (size_t i = 0; i < nx; ++i)
      nodes[j * nx + i] = project(unit(grid_.x(i), xr.min, xr.max), unit(grid_.y(j), yr.min, yr.max),
                                  unit(grid_.z(i, j), low, high));
  struct Quad {
    double depth;
    size_t at;
  };
  std::vector<Quad> quads;
  for (size_t j = 0; j + 1 < ny; ++j)
    for (size_t i = 0; i + 1 < nx; ++i) {
      // The corners go around the cell, not row by row: with nx = 5, j = 1 and i = 2 they are 7,
      // 8, 13 and 12.
      const size_t a = j * nx + i, corners[] = {a, a + 1, a + nx + 1, a + nx};
      double depth = 0;
      bool whole = true;
      // One corner with a NaN y is enough to drop the cell.
      for (size_t c : corners) whole = whole && !std::isnan(nodes[c].y), depth += nodes[c].depth;
      if (whole) quads.push_back({depth, a});
    }
  // Larger depth is farther away, so nearer cells are painted over farther ones. The sum of four
  // depths orders cells just as their mean would.
  std::sort(quads.begin(), quads.end(), [](const Quad& p, const Quad& q) { return p.depth > q.depth; });
  cairo_t* cr = t_.cr;
  cairo_set_line_width(cr, 0.5 * t_.scale);
  for (const Quad& q : quads) {
    const size_t corners[] = {q.at, q.at + 1, q.at + nx + 1, q.at + nx};
    double area = 0, z = 0;
    cairo_new_path(cr);
    for (size_t k = 0; k < 4; ++k) {
      const Screen& s = nodes[corners[k]];
      const Screen& n = nodes[corners[(k + 1) % 4]];
      // The shoelace sum gives twice the signed area; only its sign is used.
      area += s.x * n.y - n.x * s.y;
      // The mean height picks the ramp colour: 75 in a range of 0 to 100 is 0.5 in unit(), hence a
      // fraction of 0.75.
      z += grid_.z(corners[k] % nx, corners[k] / nx) / 4;
      cairo_line_to(cr, s.x, s.y);
    }
    cairo_close_path(cr);
    // The corners run counter-clockwise over x and y, so on the canvas (y
    // running down) their area is negative when the top faces the viewer.
    const Rgb c = side_colour(area <= 0, q.at, unit(z, low, high) / 2 + 0.5);
    if (fill_) {
      cairo_set_source_rgb(cr, c.r, c.g, c.b);
      // A plain cairo_fill() would clear the path that the stroke below still needs.
      wire_ ? cairo_fill_preserve(cr) : cairo_fill(cr);
    }
    if (wire_) {
      // Over a fill the lines take the line colour; alone they carry the cell's own colour.
      cairo_set_source_rgb(cr, fill_ ? line_.r : c.r, fill_ ? line_.g : c.g, fill_ ? line_.b : c.b);
      cairo_stroke(cr);
    }
  }
}

// finish() has to come first, since it turns the nodes' sums into means. The axis goes last, over
// the cells, and the save and restore keep colour, line width and font size from leaking to the
// caller.
void SurfacePlot::end() {
  grid_.finish();
  // With no gathered rows the grid has no nodes, and not even the frame is drawn.
  if (grid_.nx() < 2 || grid_.ny() < 2) return;
  cairo_save(t_.cr);
  draw_floor();
  draw_cells();
  draw_z_axis();
  cairo_restore(t_.cr);
}

}  // namespace graph_engine
