// TEMPLATE.STGBANDPLOT: a band between upper and lower limits, filled or outlined ("StatBand").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::xupper, Conv::value_or_column, "xupper", "xuppervar"},
    {attr::xlower, Conv::value_or_column, "xlower", "xlowervar"},
    {attr::yupper, Conv::value_or_column, "yupper", "yuppervar"},
    {attr::ylower, Conv::value_or_column, "ylower", "ylowervar"},
    {attr::modelname, Conv::text, "modelname"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::plot_lines, 90, "lines"},
};
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGBANDPLOT", "StatBand", false, false, true, kOptions, {}, kAttributes};
}  // namespace

Status stgband(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
