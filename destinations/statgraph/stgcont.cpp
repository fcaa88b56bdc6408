// TEMPLATE.STGCONTOURPLOT: a contour plot ("StatContour").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::plot_display, Conv::text, "display"},
    {attr::nhint, Conv::text, "nhint"},
    {attr::nlevels, Conv::text, "nlevels"},
};
constexpr FlagAttribute kFlags[] = {
    {attr::gridded, 86, "gridded"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::gridded, 86, "gridded"},
};
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGCONTOURPLOT", "StatContour", false, true, false, kOptions, kFlags, kAttributes};
}  // namespace

Status stgcont(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
