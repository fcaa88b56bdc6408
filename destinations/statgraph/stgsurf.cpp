// TEMPLATE.STGSURFACEPLOT: a surface; a colour group replaces the colour of its side ("StatSurface").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::topcolorgroup, Conv::group_first, "topcolor", "topcolorgroup", attr::topcolor},
    {attr::bottomcolorgroup, Conv::group_first, "bottomcolor", "bottomcolorgroup", attr::bottomcolor},
    {attr::plot_display, Conv::text, "display"},
    {attr::nlevels, Conv::text, "nlevels"},
};
constexpr PlotSpec kSpec{"STGSURFACEPLOT", "StatSurface", false, true, false, kOptions, {}, {}};
}  // namespace

Status stgsurf(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
