/*
 * Turns rows of x, y and z into filled bands, level lines or both over a grid. The first pass
 * gathers the z range into the gradient, which fixes the band edges; begin then prepares the grid,
 * draw puts the rows into it, and end does the drawing. There the cells' geometry is collected in
 * canvas units, one path per band or level, and those paths are painted last. A z_ of -1, set by
 * begin when the plot is not drawable, makes draw and end do nothing.
 */
#include "graphengine/contour_plot.h"

#include <algorithm>
#include <cmath>

namespace graph_engine {
namespace {
constexpr size_t kMostLevels = 100;
constexpr size_t kMostCorners = 8;  // a triangle clipped by two lines has at most 5

// Interpolates linearly along an edge: z 2 and 6 with level 3 give f = 0.25. Callers pass ends on
// different sides of the level, so the divisor is not zero.
ContourVertex between(const ContourVertex& a, const ContourVertex& b, double level) {
  const double f = (level - a.z) / (b.z - a.z);
  return {a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), level};
}

// Keeps the part of the polygon where z is at least (above) or at most the level.
size_t clip(const ContourVertex* in, size_t n, double level, bool above, ContourVertex* out) {
  size_t m = 0;
  for (size_t i = 0; i < n; ++i) {
    const ContourVertex& a = in[i];
    const ContourVertex& b = in[(i + 1) % n];
    const bool a_in = above ? a.z >= level : a.z <= level, b_in = above ? b.z >= level : b.z <= level;
    if (a_in) out[m++] = a;
    if (a_in != b_in) out[m++] = between(a, b, level);
  }
  return m;
}
}  // namespace

void ContourPlot::Path::add(const Vertex* v, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    xy.push_back(v[i].x);
    xy.push_back(v[i].y);
  }
  sizes.push_back(static_cast<uint32_t>(n));
}

std::unique_ptr<PlotBase> ContourPlot::make(const ViewNode& node, const std::vector<Variable>& variables,
                                            size_t, const StyleScheme& style, EngineLog& log,
                                            const std::string& file) {
  PlotOptions o(node, variables, log, file);
  std::unique_ptr<ContourPlot> p(new ContourPlot());
  p->x_ = o.column("xvar", true);
  p->y_ = o.column("yvar", true);
  p->z_ = o.column("zvar", true);
  if (o.failed()) return nullptr;
  p->variables_ = &variables;
  p->name_ = std::string(o.text("name"));
  const std::string_view display = o.text("display", "fill");
  const bool all = holds_word(display, "all") || holds_word(display, "both");
  p->fill_ = all || holds_word(display, "fill");
  p->lines_ = all || holds_word(display, "line");
  if (!p->fill_ && !p->lines_) p->fill_ = true;
  p->gridded_ = o.on("gridded");
  const double levels = o.number("nlevels", o.number("nhint", 10));
  // A NaN would pass through clamp and make the cast undefined, hence the finite test. The minimum
  // of 2 keeps levels_ - 1, a divisor in fill_paths, above zero.
  p->levels_ = static_cast<size_t>(std::clamp(std::isfinite(levels) ? levels : 10.0, 2.0, double(kMostLevels)));
  p->line_colour_ = option_colour(node, "linecolor", style.text());
  p->gradient_ = Gradient::unseen(style, std::string(o.text("legendlabel", variables[p->z_].label)));
  p->fault_ = FaultPlace{&log, file, node.name, node.line};
  return p;
}

bool ContourPlot::row_point(const Row& row, double* x, double* y, double* z) const {
  return value(row, x_, x) && value(row, y_, y) && value(row, z_, z);
}

void ContourPlot::gather(const Row& row) {
  double x, y, z;
  // A row lacking one of the three values widens no range either, so the ranges cover just the
  // points put into the grid.
  if (!row_point(row, &x, &y, &z)) return;
  grid_.gather(x, y, z);
  x_range_.add(x);
  y_range_.add(y);
  gradient_.low = grid_.z_range().min;
  gradient_.high = grid_.z_range().max;
}

void ContourPlot::begin(const DrawTarget& target) {
  t_ = target;
  if (!drawable()) {
    fault_.fault("the contour's z is constant or missing; the contour draws nothing");
    z_ = -1;
    return;
  }
  grid_.prepare(gridded_);
}

void ContourPlot::draw(const Row& row) {
  double x, y, z;
  if (z_ >= 0 && row_point(row, &x, &y, &z)) grid_.put(x, y, z);
}

double ContourPlot::edge(size_t k) const {
  // With low 0, high 50 and 10 levels, edge(3) is 15.
  return gradient_.low + (gradient_.high - gradient_.low) * static_cast<double>(k) / static_cast<double>(levels_);
}

size_t ContourPlot::one_band(size_t i, size_t j) const {
  const double z[] = {grid_.z(i, j), grid_.z(i + 1, j), grid_.z(i, j + 1), grid_.z(i + 1, j + 1)};
  for (double v : z)
    if (std::isnan(v)) return levels_;
  const size_t k = band_of(z[0]);
  return band_of(z[1]) == k && band_of(z[2]) == k && band_of(z[3]) == k ? k : levels_;
}

size_t ContourPlot::band_of(double z) const {
  const double f = gradient_.fraction(z);
  // A fraction of 1 gives levels_, one past the end, so min moves it into the last band. max must
  // come before the cast, since converting a negative double to size_t is undefined.
  return std::min(levels_ - 1, static_cast<size_t>(std::max(0.0, std::floor(f * static_cast<double>(levels_)))));
}

void ContourPlot::fill_band(const Vertex* poly, size_t n, size_t k) {
  Vertex upper[kMostCorners], band[kMostCorners];
  // The lowest band reaches down and the highest up, so no z is left out.
  size_t m = k + 1 < levels_ ? clip(poly, n, edge(k + 1), false, upper) : (std::copy(poly, poly + n, upper), n);
  if (k > 0) m = clip(upper, m, edge(k), true, band);
  else std::copy(upper, upper + m, band);
  // Fewer than three corners enclose no area.
  if (m >= 3) bands_[k].add(band, m);
}

void ContourPlot::triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  const size_t lo = band_of(std::min({a.z, b.z, c.z})), hi = band_of(std::max({a.z, b.z, c.z}));
  const Vertex tri[] = {a, b, c};
  if (fill_) {
    if (lo == hi) bands_[lo].add(tri, 3);
    else
      for (size_t k = lo; k <= hi; ++k) fill_band(tri, 3, k);
  }
  if (!lines_) return;
  // edge(k) is the lower edge of band k, so a triangle spanning bands 1 to 3 crosses levels 2 and
  // 3.
  for (size_t k = lo + 1; k <= hi; ++k) {
    const double level = edge(k);
    Vertex seg[2];
    size_t m = 0;
    for (size_t i = 0; i < 3 && m < 2; ++i) {
      const Vertex& p = tri[i];
      const Vertex& q = tri[(i + 1) % 3];
      // A corner exactly on the level counts as above it, so a triangle has no crossing or two.
      // With z 10, 20, 30 and level 20, the sides 10-20 and 30-10 cross and 20-30 does not.
      if ((p.z < level) != (q.z < level)) seg[m++] = between(p, q, level);
    }
    if (m == 2) isolines_[k].add(seg, 2);
  }
}

void ContourPlot::end() {
  if (z_ < 0) return;
  grid_.finish();
  bands_.assign(levels_, Path{});
  isolines_.assign(levels_, Path{});
  const size_t nx = grid_.nx(), ny = grid_.ny();
  std::vector<double> px(nx), py(ny);
  for (size_t i = 0; i < nx; ++i) px[i] = t_.px(grid_.x(i));
  for (size_t j = 0; j < ny; ++j) py[j] = t_.py(grid_.y(j));
  for (size_t j = 0; j + 1 < ny; ++j)
    for (size_t i = 0; i + 1 < nx; ++i) {
      const Vertex v00{px[i], py[j], grid_.z(i, j)}, v10{px[i + 1], py[j], grid_.z(i + 1, j)};
      const Vertex v01{px[i], py[j + 1], grid_.z(i, j + 1)}, v11{px[i + 1], py[j + 1], grid_.z(i + 1, j + 1)};
      // One missing corner leaves the whole cell blank.
      if (std::isnan(v00.z) || std::isnan(v10.z) || std::isnan(v01.z) || std::isnan(v11.z)) continue;
      const size_t k = one_band(i, j);
      if (fill_ && !lines_ && k < levels_) {
        // The cells of this row wholly in the same band make one rectangle.
        size_t last = i;
        while (last + 2 < nx && one_band(last + 1, j) == k) ++last;
        // Cells 2 to 5 become one rectangle from px[2] to px[6]. The path takes x and y alone, so
        // the z of 0 at the right has no effect.
        const Vertex run[] = {v00, {px[last + 1], py[j], 0}, {px[last + 1], py[j + 1], 0}, v01};
        bands_[k].add(run, 4);
        i = last;
        continue;
      }
      // Both triangles share the diagonal from v00 to v11, so their bands and lines meet along it.
      triangle(v00, v10, v11);
      triangle(v00, v11, v01);
    }
  cairo_save(t_.cr);
  cairo_rectangle(t_.cr, t_.area.x, t_.area.y, t_.area.w, t_.area.h);
  cairo_clip(t_.cr);
  if (fill_) fill_paths();
  if (lines_) line_paths();
  cairo_restore(t_.cr);
  bands_.clear();
  isolines_.clear();
}

void ContourPlot::fill_paths() const {
  cairo_t* cr = t_.cr;
  for (size_t k = 0; k < bands_.size(); ++k) {
    const Path& p = bands_[k];
    if (p.sizes.empty()) continue;
    cairo_new_path(cr);
    size_t at = 0;
    for (uint32_t n : p.sizes) {
      cairo_move_to(cr, p.xy[at], p.xy[at + 1]);
      for (uint32_t i = 1; i < n; ++i) cairo_line_to(cr, p.xy[at + 2 * i], p.xy[at + 2 * i + 1]);
      cairo_close_path(cr);
      // xy holds two doubles per corner, so a polygon of 4 moves the position on by 8.
      at += 2 * size_t(n);
    }
    // Dividing by levels_ - 1 gives the first band 0 and the last 1; of 10 bands, band 3 gets 3/9.
    gradient_.fill(cr, static_cast<double>(k) / static_cast<double>(levels_ - 1));
  }
}

void ContourPlot::line_paths() const {
  cairo_t* cr = t_.cr;
  cairo_set_line_width(cr, 1.0 * t_.scale);
  // triangle adds no segment for level 0, the lowest z.
  for (size_t k = 1; k < isolines_.size(); ++k) {
    const Path& p = isolines_[k];
    if (p.sizes.empty()) continue;
    cairo_new_path(cr);
    for (size_t at = 0; at + 3 < p.xy.size(); at += 4) {
      cairo_move_to(cr, p.xy[at], p.xy[at + 1]);
      cairo_line_to(cr, p.xy[at + 2], p.xy[at + 3]);
    }
    // Lines over fills share one colour so they stand out from the bands; lines alone show their
    // level by the ramp, level 3 of 10 at 0.3.
    const Rgb c = fill_ ? line_colour_ : gradient_.ramp.at(static_cast<double>(k) / static_cast<double>(levels_));
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_stroke(cr);
  }
}

}  // namespace graph_engine
