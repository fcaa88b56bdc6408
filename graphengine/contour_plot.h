// StatContour: the levels of z over x and y, as filled bands ("display"
// "fill", the default), lines ("lines") or both, coloured by the scheme's
// three-colour ramp that a gradient legend shows. Each grid cell is split in
// two triangles over which z is linear, so each band's part of a triangle is
// a polygon; a band's polygons are filled as one path.
#pragma once
#include <memory>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"
#include "graphengine/value_grid.h"

namespace graph_engine {

// A corner of a cell on the canvas, with its z.
struct ContourVertex {
  double x, y, z;
};

class ContourPlot : public PlotBase {
 public:
  static std::unique_ptr<PlotBase> make(const ViewNode& node, const std::vector<Variable>& variables,
                                        size_t style_index, const StyleScheme& style, EngineLog& log,
                                        const std::string& file);
  void gather(const Row& row) override;
  void begin(const DrawTarget& target) override;
  void draw(const Row& row) override;
  void end() override;
  std::vector<LegendEntry> legend_entries() const override { return {}; }
  const Gradient* gradient() const override { return drawable() ? &gradient_ : nullptr; }

 private:
  using Vertex = ContourVertex;
  // The polygons of one band (or the segments of one level), as one path.
  struct Path {
    std::vector<double> xy;
    std::vector<uint32_t> sizes;
    void add(const Vertex* v, size_t n);
  };
  ContourPlot() = default;
  bool drawable() const { return gradient_.shown(); }
  bool row_point(const Row& row, double* x, double* y, double* z) const;
  size_t band_of(double z) const;
  // The band the whole cell (i, j) lies in, or levels_ when it spans more or has no value.
  size_t one_band(size_t i, size_t j) const;
  double edge(size_t k) const;
  void triangle(const Vertex& a, const Vertex& b, const Vertex& c);
  void fill_band(const Vertex* poly, size_t n, size_t k);
  void fill_paths() const;
  void line_paths() const;

  int32_t x_ = -1, y_ = -1, z_ = -1;
  bool fill_ = true, lines_ = false, gridded_ = false;
  size_t levels_ = 10;
  Rgb line_colour_;
  Gradient gradient_;
  FaultPlace fault_;
  ValueGrid grid_;
  std::vector<Path> bands_, isolines_;
};

}  // namespace graph_engine
