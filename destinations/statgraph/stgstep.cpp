// TEMPLATE.STGSTEPPLOT: a step plot, with error bars ("StatStep").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::justify, Conv::text, "justify"},
};
constexpr FlagAttribute kFlags[] = {
    {attr::join, 89, "join"},
};
constexpr PlotSpec kSpec{"STGSTEPPLOT", "StatStep", true, false, false, kOptions, kFlags, {}};
}  // namespace

Status stgstep(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
