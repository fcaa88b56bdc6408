// TEMPLATE.STGVECTORPLOT: a vector plot: arrows from an origin ("StatVector").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::origin_x, Conv::column_or_text, "xorigin", "xoriginvar"},
    {attr::origin_y, Conv::column_or_text, "yorigin", "yoriginvar"},
    {attr::plot_scale, Conv::text, "scale"},
    {attr::arrowshape, Conv::text, "arrowshape"},
    {attr::arrowdirection, Conv::text, "arrowdirection"},
};
constexpr FlagAttribute kFlags[] = {
    {attr::equated, 82, "equated"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::equated, 82, "equated"},
};
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGVECTORPLOT", "StatVector", false, false, false, kOptions, kFlags, kAttributes};
}  // namespace

Status stgvect(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
