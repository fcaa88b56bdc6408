// TEMPLATE.STGLINEPLOT: a straight line given by a slope and an intercept ("StatLineParm").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::name, Conv::text, "name"},
    {attr::slope, Conv::value_or_column, "slope", "slopevar"},
    {attr::yintercept, Conv::value_or_column, "yintercept", "yinterceptvar"},
    {attr::xintercept, Conv::value_or_column, "xintercept", "xinterceptvar"},
};
constexpr PlotSpec kSpec{"STGLINEPLOT", "StatLineParm", false, false, false, kOptions, {}, {}};
}  // namespace

Status stgline(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
