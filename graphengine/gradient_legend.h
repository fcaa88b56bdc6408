// StatGradientLegend: the colour ramp of the plot it names ("graphname"; the
// first plot with a gradient when none), its value range with the ticks
// zqscale puts in it, and a title, below the data areas.
#pragma once
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "graphengine/layout_record.h"
#include "graphengine/plot_base.h"

namespace graph_engine {

class GradientLegend {
 public:
  explicit GradientLegend(const ViewNode& node);
  // After the first pass: finds its plot and takes room at the bottom of the
  // canvas (moving *bottom up). A legend whose plot has no gradient takes none.
  void layout(cairo_t* cr, const std::vector<const PlotBase*>& plots, double width, double scale, double* bottom);
  void draw(cairo_t* cr, const StyleScheme& style, LayoutRecord* record) const;

 private:
  std::string plot_name_, title_;
  bool border_ = true;
  const Gradient* gradient_ = nullptr;
  Box box_, ramp_;
  double scale_ = 1;
};

}  // namespace graph_engine
