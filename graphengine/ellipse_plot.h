// StatEllipse: the ellipse an ELLIPSE computation describes by its centre
// ("xorigin", "yorigin"), semi-axes ("semimajor", "semiminor") and the slope
// of its major axis, drawn in data units (so it stays true to the axes).
#pragma once
#include <memory>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"

namespace graph_engine {

class EllipsePlot : public PlotBase {
 public:
  // Null, with one fault line, when a scalar is missing or not a number (the
  // computation had fewer than three points).
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row&) override {}
  void begin(const DrawTarget& target) override;
  void draw(const Row&) override {}
  void end() override {}
  std::vector<LegendEntry> legend_entries() const override;

 private:
  EllipsePlot() = default;
  // The point at parameter t (radians) in data units.
  void point(double t, double* x, double* y) const;

  double x0_ = 0, y0_ = 0, major_ = 0, minor_ = 0, cos_ = 1, sin_ = 0;
  bool fill_ = false, outline_ = true;
  Rgb colour_, fill_colour_;
  std::string legend_label_;
};

}  // namespace graph_engine
