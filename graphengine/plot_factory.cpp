/*
 * Picks the class that draws a plot element by looking its name up in a fixed table, then leaves
 * the reading of the element to that class's `make`.
 */
#include "graphengine/plot_factory.h"

#include "graphengine/box_plot.h"
#include "graphengine/bv_histogram.h"
#include "graphengine/contour_plot.h"
#include "graphengine/ellipse_plot.h"
#include "graphengine/plot.h"
#include "graphengine/surface_plot.h"
#include "graphengine/vector_plot.h"

namespace graph_engine {
namespace {
using Maker = std::unique_ptr<PlotBase> (*)(const ViewNode&, const std::vector<Variable>&, size_t,
                                            const StyleScheme&, EngineLog&, const std::string&);
// Every maker shares one signature, so a new kind of plot needs only its `make` and a row in the
// table.
struct Kind {
  std::string_view element;
  Maker make;
};
constexpr Kind kKinds[] = {
    {"StatBox", &BoxPlot::make},
    {"StatEllipse", &EllipsePlot::make},
    {"StatContour", &ContourPlot::make},
    {"StatVector", &VectorPlot::make},
    {"StatBVHistogram", &BvHistogram::make},
    {"StatSurface", &SurfacePlot::make},
};
}  // namespace

std::unique_ptr<PlotBase> make_plot(const ViewNode& node, const std::vector<Variable>& variables, size_t style_index,
                                    const StyleScheme& style, EngineLog& log, const std::string& file) {
  // The match is exact, case included.
  for (const Kind& k : kKinds)
    if (k.element == node.name) return k.make(node, variables, style_index, style, log, file);
  // A name the table lacks goes to Plot, and a null from either route passes to the caller
  // unchanged.
  return Plot::make(node, variables, style_index, style, log, file);
}

}  // namespace graph_engine
