// StatVector: an arrow per row from its origin (the "xoriginvar"/"yoriginvar"
// columns, or the "xorigin"/"yorigin" numbers, 0 by default) to its (x, y),
// with the head at the tip ("arrowdirection" "out"), the origin ("in") or
// both, open lines, a closed or a filled triangle, or a barb ("arrowshape").
#pragma once
#include <memory>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"

namespace graph_engine {

class VectorPlot : public PlotBase {
 public:
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row& row) override;
  void begin(const DrawTarget& target) override { t_ = target; }
  void draw(const Row& row) override;
  void end() override {}
  std::vector<LegendEntry> legend_entries() const override;

 private:
  enum class Shape { open, closed, filled, barbed };
  VectorPlot() = default;
  bool arrow(const Row& row, double* x0, double* y0, double* x1, double* y1) const;
  void head(double x0, double y0, double x1, double y1) const;

  int32_t x_ = -1, y_ = -1, x_origin_ = -1, y_origin_ = -1;
  double x_origin_value_ = 0, y_origin_value_ = 0;
  Shape shape_ = Shape::open;
  bool at_tip_ = true, at_origin_ = false;
  Rgb colour_;
  std::string legend_label_;
};

}  // namespace graph_engine
