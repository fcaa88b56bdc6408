// StatSurface: z over the x and y grid as a surface seen from above at an
// angle ("rotate" degrees about the vertical, 54 by default; "tilt" degrees
// above the floor, 25), painted far to near. Its top is coloured by z through
// the scheme's ramp (a gradient legend shows it), by "topcolor", or by the
// data colour of its group ("topcolorgroup", a discrete legend lists them);
// its underside likewise by "bottomcolor" or "bottomcolorgroup";
// "display" "fill" (default), "wireframe" or both.
// It draws its own frame: the floor, and the Z axis with zqscale's ticks at
// the leftmost corner, in place of the data area's X and Y axes.
#pragma once
#include <memory>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"
#include "graphengine/value_grid.h"

namespace graph_engine {

class SurfacePlot : public PlotBase {
 public:
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row& row) override;
  void begin(const DrawTarget& target) override;
  void draw(const Row& row) override;
  void end() override;
  std::vector<LegendEntry> legend_entries() const override;
  const Gradient* gradient() const override { return by_value() ? &gradient_ : nullptr; }
  bool draws_own_axes() const override { return true; }

 private:
  struct Screen {
    double x, y, depth;
  };
  SurfacePlot() = default;
  bool by_value() const { return !top_given_ && top_group_ < 0 && gradient_.shown(); }
  // The colour of a cell's side: its group's, the given one, or z's on the ramp.
  Rgb side_colour(bool top, size_t node, double fraction) const;
  bool point(const Row& row, double* x, double* y, double* z) const;
  // A point of the unit cube (each coordinate -1 to 1) on the canvas.
  Screen project(double u, double v, double w) const;
  void fit();
  void draw_floor() const;
  void draw_z_axis() const;
  void draw_cells() const;

  int32_t x_ = -1, y_ = -1, z_ = -1, top_group_ = -1, bottom_group_ = -1;
  bool fill_ = true, wire_ = false, gridded_ = false, top_given_ = false;
  double cos_r_ = 1, sin_r_ = 0, cos_t_ = 1, sin_t_ = 0;
  double scale_ = 1, cx_ = 0, cy_ = 0;  // the fit of the cube into the area
  Rgb top_, bottom_, line_, text_;
  const StyleScheme* style_ = nullptr;
  Gradient gradient_;
  ValueGrid grid_;
  std::vector<std::string> groups_;      // of both group columns, in order of appearance
  std::vector<int16_t> top_at_, bottom_at_;  // each node's group, -1 for none
};

}  // namespace graph_engine
