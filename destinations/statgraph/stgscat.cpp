// TEMPLATE.STGSCATTERPLOT: a scatter plot, with error bars ("StatScatter").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr PlotSpec kSpec{"STGSCATTERPLOT", "StatScatter", true, false, false, {}, {}, {}};
}  // namespace

Status stgscat(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
