/*
 * Builds an ellipse from five numeric options and draws it as a closed polygon, using no row
 * values. make turns the slope into a rotation and adds the extents to the axis ranges itself,
 * since gather does nothing. begin does all the drawing, because the target brings the scales that
 * place the points.
 */
#include "graphengine/ellipse_plot.h"

#include <cmath>
#include <numbers>

namespace graph_engine {
namespace {
constexpr int kSegments = 180;
}  // namespace

std::unique_ptr<PlotBase> EllipsePlot::make(const ViewNode& node, const std::vector<Variable>& variables,
                                            size_t style_index, const StyleScheme& style, EngineLog& log,
                                            const std::string& file) {
  PlotOptions o(node, variables, log, file);
  std::unique_ptr<EllipsePlot> p(new EllipsePlot());
  double slope = 0;
  // Writing !(x >= 0) refuses a NaN semi-axis as well as a negative one; zero is accepted.
  if (!o.number_given("xorigin", &p->x0_) || !o.number_given("yorigin", &p->y0_) ||
      !o.number_given("semimajor", &p->major_) || !o.number_given("semiminor", &p->minor_) ||
      !o.number_given("slope", &slope) || !(p->major_ >= 0) || !(p->minor_ >= 0) || !std::isfinite(slope)) {
    o.fault("the ellipse's centre, semi-axes or slope are missing (fewer than three points?); the ellipse draws nothing");
    return nullptr;
  }
  const double angle = std::atan(slope);
  p->cos_ = std::cos(angle);
  p->sin_ = std::sin(angle);
  p->variables_ = &variables;
  p->name_ = std::string(o.text("name"));
  p->legend_label_ = std::string(o.text("legendlabel"));
  p->fill_ = o.on("fill");
  // An unfilled ellipse keeps its outline whatever "lines" says, or nothing would show.
  p->outline_ = !p->fill_ || o.text("lines") != "false";
  p->colour_ = option_colour(node, "linecolor", style.data_colour(style_index));
  p->fill_colour_ = option_colour(node, "fillcolor", p->colour_);
  // The axes must show the whole ellipse: its half extents along x and y.
  const double a = p->major_, b = p->minor_, c = p->cos_, s = p->sin_;
  // Semi-axes 2 and 1 at slope 1 have squared cosine and sine 0.5, so both extents are sqrt(2 +
  // 0.5), about 1.58.
  const double dx = std::sqrt(a * a * c * c + b * b * s * s), dy = std::sqrt(a * a * s * s + b * b * c * c);
  p->x_range_.add(p->x0_ - dx);
  p->x_range_.add(p->x0_ + dx);
  p->y_range_.add(p->y0_ - dy);
  p->y_range_.add(p->y0_ + dy);
  return p;
}

void EllipsePlot::point(double t, double* x, double* y) const {
  const double u = major_ * std::cos(t), v = minor_ * std::sin(t);
  *x = x0_ + u * cos_ - v * sin_;
  *y = y0_ + u * sin_ + v * cos_;
}

void EllipsePlot::begin(const DrawTarget& target) {
  t_ = target;
  // Points in data units have no place on a discrete axis.
  if (t_.x->kind() == AxisScale::Kind::discrete || t_.y->kind() == AxisScale::Kind::discrete) return;
  cairo_t* cr = t_.cr;
  cairo_save(cr);
  cairo_new_path(cr);
  for (int i = 0; i < kSegments; ++i) {
    double x, y;
    point(2 * std::numbers::pi * i / kSegments, &x, &y);
    // The first call, with no current point, acts as a move; the 180 points lie 2 degrees of t
    // apart.
    cairo_line_to(cr, t_.px(x), t_.py(y));
  }
  cairo_close_path(cr);
  if (fill_) {
    cairo_set_source_rgba(cr, fill_colour_.r, fill_colour_.g, fill_colour_.b, 0.3);
    cairo_fill_preserve(cr);
  }
  if (outline_) {
    cairo_set_source_rgb(cr, colour_.r, colour_.g, colour_.b);
    cairo_set_line_width(cr, 1.5 * t_.scale);
    cairo_stroke(cr);
  }
  cairo_restore(cr);
  // cairo_restore does not bring back the path, so an unstroked outline would otherwise join the
  // next drawing.
  cairo_new_path(cr);
}

std::vector<LegendEntry> EllipsePlot::legend_entries() const {
  const std::string label = legend_label_.empty() ? (name_.empty() ? std::string("Ellipse") : name_) : legend_label_;
  return {{label, colour_, fill_ ? Swatch::fill : Swatch::line}};
}

}  // namespace graph_engine
