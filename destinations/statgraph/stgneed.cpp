// TEMPLATE.STGNEEDLEPLOT: a needle plot; it reads no option of its own ("StatNeedle").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr PlotSpec kSpec{"STGNEEDLEPLOT", "StatNeedle", false, true, false, {}, {}, {}};
}  // namespace

Status stgneed(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
