// TEMPLATE.STGBVHISTOGRAM: a bivariate histogram; it reads no option of its own ("StatBVHistogram").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr PlotSpec kSpec{"STGBVHISTOGRAM", "StatBVHistogram", false, true, false, {}, {}, {}};
}  // namespace

Status stgbihg(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
