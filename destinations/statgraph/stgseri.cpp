// TEMPLATE.STGSERIESPLOT: a series plot; it reads no option of its own ("StatSeries").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr PlotSpec kSpec{"STGSERIESPLOT", "StatSeries", false, false, false, {}, {}, {}};
}  // namespace

Status stgseri(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
