// TEMPLATE.STGELLIPSEPLOT: an ellipse given by its slope, axes and origin ("StatEllipse").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::slope, Conv::number, "slope"},
    {attr::semimajor, Conv::number, "semimajor"},
    {attr::semiminor, Conv::number, "semiminor"},
    {attr::origin_x, Conv::number, "xorigin"},
    {attr::origin_y, Conv::number, "yorigin"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::plot_lines, 90, "lines"},
};
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGELLIPSEPLOT", "StatEllipse", false, false, true, kOptions, {}, kAttributes};
}  // namespace

Status stgellp(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
