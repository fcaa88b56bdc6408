/*
 * Lays out and paints a horizontal colour ramp with its title, border and labelled ticks. layout
 * must run before draw, since it picks the gradient and sets the boxes and scale that draw uses.
 * The gradient is borrowed from its plot, which therefore has to outlive the legend's last draw.
 */
#include "graphengine/gradient_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphengine/cell.h"

namespace graph_engine {
namespace {
constexpr double kTextSize = 10;
constexpr double kRampHeight = 12;
constexpr double kRampWidth = 240;
constexpr double kTick = 4;
constexpr double kMargin = 6;
}  // namespace

GradientLegend::GradientLegend(const ViewNode& node)
    : plot_name_(node.attr("graphname")), title_(node.attr("title")), border_(node.attr("border") != "false") {}

void GradientLegend::layout(cairo_t*, const std::vector<const PlotBase*>& plots, double width, double scale,
                            double* bottom) {
  scale_ = scale;
  // Cleared first so that a repeated layout cannot keep an earlier plot's gradient; while it is
  // null, draw paints nothing.
  gradient_ = nullptr;
  for (const PlotBase* p : plots)
    if (p->gradient() && (plot_name_.empty() || p->name() == plot_name_)) {
      gradient_ = p->gradient();
      break;
    }
  if (!gradient_) return;
  const std::string& title = title_.empty() ? gradient_->title : title_;
  const double title_h = title.empty() ? 0 : (kTextSize + 4) * scale;
  // At scale 1 a titled legend is 14 + 12 + 4 + 10 + 10 = 50 high and moves the bottom up by 56;
  // an untitled one is 36 high and moves it by 42.
  const double h = title_h + (kRampHeight + kTick + kTextSize + 10) * scale;
  // On a canvas 640 wide at scale 1 the box is min(628, 280) = 280 wide and starts at 180. The
  // ramp is inset by 20 on both sides and runs from 200 to 440, which leaves room for labels
  // centred on its ends.
  const double w = std::min(width - 2 * kMargin * scale, (kRampWidth + 40) * scale);
  *bottom -= h + kMargin * scale;
  box_ = Box{(width - w) / 2, *bottom, w, h};
  ramp_ = Box{box_.x + 20 * scale, box_.y + 4 * scale + title_h, w - 40 * scale, kRampHeight * scale};
}

void GradientLegend::draw(cairo_t* cr, const StyleScheme& style, LayoutRecord* record) const {
  if (!gradient_) return;
  const ColourRamp& r = gradient_->ramp;
  cairo_save(cr);
  cairo_pattern_t* ramp = cairo_pattern_create_linear(ramp_.x, 0, ramp_.x + ramp_.w, 0);
  // The neutral colour sits at the middle of the ramp's length, and cairo blends evenly between
  // the stops.
  for (const auto& [at, c] : {std::pair{0.0, r.start()}, {0.5, r.neutral()}, {1.0, r.end()}})
    cairo_pattern_add_color_stop_rgb(ramp, at, c.r, c.g, c.b);
  cairo_rectangle(cr, ramp_.x, ramp_.y, ramp_.w, ramp_.h);
  cairo_set_source(cr, ramp);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, so this one has to be given up here or it
  // leaks.
  cairo_pattern_destroy(ramp);
  if (record) record->ramp(ramp_.x, ramp_.y, ramp_.w, ramp_.h, gradient_->low, gradient_->high);
  const Rgb text = style.text(), axis = style.axis();
  cairo_set_line_width(cr, 1.0 * scale_);
  if (border_) {
    cairo_set_source_rgb(cr, 0.4, 0.4, 0.4);
    cairo_rectangle(cr, box_.x, box_.y, box_.w, box_.h);
    cairo_stroke(cr);
  }
  cairo_set_font_size(cr, kTextSize * scale_);
  // The same choice of title as in layout, so the text fits the height reserved for it.
  const std::string& title = title_.empty() ? gradient_->title : title_;
  if (!title.empty()) {
    cairo_set_source_rgb(cr, text.r, text.g, text.b);
    cairo_move_to(cr, box_.x + (box_.w - text_width(cr, title)) / 2, box_.y + (kTextSize + 2) * scale_);
    cairo_show_text(cr, title.c_str());
  }
  const double below = ramp_.y + ramp_.h;
  for (double v : nice_ticks(gradient_->low, gradient_->high)) {
    const double f = gradient_->fraction(v);
    // The small slack keeps a tick that rounding puts just past an end; the clamp below then sets
    // it on the ramp's edge.
    if (f < -1e-9 || f > 1 + 1e-9) continue;  // the ticks inside the range
    const double x = ramp_.px(std::clamp(f, 0.0, 1.0));
    cairo_set_source_rgb(cr, axis.r, axis.g, axis.b);
    cairo_move_to(cr, x, below);
    cairo_line_to(cr, x, below + kTick * scale_);
    cairo_stroke(cr);
    const std::string label = number_label(v);
    cairo_set_source_rgb(cr, text.r, text.g, text.b);
    cairo_move_to(cr, x - text_width(cr, label) / 2, below + (kTick + kTextSize + 1) * scale_);
    cairo_show_text(cr, label.c_str());
    if (record) record->tick('Z', v, x);
  }
  cairo_restore(cr);
}

}  // namespace graph_engine
