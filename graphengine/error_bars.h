// A plot's error bars (scatter and bar): for each row, a line along Y from
// the row's lower to its upper error value (and one along X the same way),
// capped at both ends. The ends are variables of the data; a row missing an
// end draws nothing on that side.
#pragma once
#include <cairo.h>

#include "graphengine/plot_base.h"
#include "graphengine/plot_options.h"

namespace graph_engine {

class ErrorBars {
 public:
  // The bars an element asks for (`yerroruppervar`, `yerrorlowervar`,
  // `xerroruppervar`, `xerrorlowervar`; colours `yerrorcolor`, `xerrorcolor`;
  // thickness `yerrorthickness`, `xerrorthickness` in pixels).
  void read(PlotOptions& options);
  bool any() const { return y_.any() || x_.any(); }
  // First pass: the error values widen the axes' ranges.
  void gather(const Row& row, const std::vector<Variable>& variables, Range* x_range, Range* y_range) const;
  // Second pass: the bars of a row whose mark stands at (px, py) on the
  // canvas, in the plot's colour unless the element gives theirs. None along
  // a category axis; none to an end a log axis cannot show.
  void draw(const Row& row, const std::vector<Variable>& variables, const DrawTarget& t, double px, double py,
            Rgb colour) const;

 private:
  struct Side {
    int32_t upper = -1, lower = -1;
    Rgb colour;
    bool colour_given = false;
    double thickness = 1;
    bool any() const { return upper >= 0 || lower >= 0; }
  };
  static void read_side(PlotOptions& options, char axis, Side* side);
  Side x_, y_;
};

}  // namespace graph_engine
