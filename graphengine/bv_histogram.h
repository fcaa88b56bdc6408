// StatBVHistogram: the bins of a bivariate histogram, one row each (the bin's
// x and y midpoints and its frequency z), as rectangles a bin step wide and
// high, coloured by z through the scheme's three-colour ramp (from 0, or the
// lowest z when one is negative, to the highest) that a gradient legend shows.
#pragma once
#include <memory>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"
#include "graphengine/value_grid.h"

namespace graph_engine {

class BvHistogram : public PlotBase {
 public:
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row& row) override;
  void gathered() override;
  void begin(const DrawTarget& target) override;
  void draw(const Row& row) override;
  void end() override {}
  std::vector<LegendEntry> legend_entries() const override { return {}; }
  const Gradient* gradient() const override { return gradient_.shown() ? &gradient_ : nullptr; }

 private:
  BvHistogram() = default;
  bool bin(const Row& row, double* x, double* y, double* z) const;

  int32_t x_ = -1, y_ = -1, z_ = -1;
  Gradient gradient_;
  FaultPlace fault_;
  ValueGrid bins_;  // the distinct midpoints, for the bin steps
  bool drawable_ = false;
  double half_x_ = 0, half_y_ = 0;  // half a bin each way, in data units
};

}  // namespace graph_engine
