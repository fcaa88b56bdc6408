// TEMPLATE.STGBARCHART: a bar chart, with error bars ("StatBar").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::outlinecolor, Conv::style, "outlinecolor"},
    {attr::outlinepattern, Conv::style, "outlinepattern"},
    {attr::outlinethickness, Conv::style, "outlinethickness"},
    {attr::barwidth, Conv::text, "barwidth"},
};
// The last two lists are empty: a bar chart names no flags and declares no flag attributes of its
// own, unlike the box plot.
constexpr PlotSpec kSpec{"STGBARCHART", "StatBar", true, false, false, kOptions, {}, {}};
}  // namespace

Status stgbarc(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
