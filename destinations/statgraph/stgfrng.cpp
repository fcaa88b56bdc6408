// TEMPLATE.STGFRINGEPLOT: a fringe plot; it reads no option of its own ("StatFringe").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr PlotSpec kSpec{"STGFRINGEPLOT", "StatFringe", false, true, false, {}, {}, {}};
}  // namespace

Status stgfrng(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
