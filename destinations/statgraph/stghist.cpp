// TEMPLATE.STGHISTOGRAM: a histogram ("StatHistogram").
#include "destinations/statgraph/stgplot.h"

namespace {
constexpr OptionAttribute kOptions[] = {
    {attr::plot_scale, Conv::text, "scale"},
    {attr::xvalues, Conv::text, "xvalues"},
    {attr::fillcolor, Conv::style, "fillcolor"},
    {attr::outlinecolor, Conv::style, "outlinecolor"},
    {attr::outlinepattern, Conv::style, "outlinepattern"},
    {attr::outlinethickness, Conv::style, "outlinethickness"},
};
// This entry repeats the one in kDeclared, so a change of name or bit 81 has to be made in both
// tables.
constexpr FlagAttribute kFlags[] = {
    {attr::endlabels, 81, "endlabels"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::endlabels, 81, "endlabels"},
};
// Built from kDeclared alone: a flag added only to kFlags gets no declaration here.
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGHISTOGRAM", "StatHistogram", false, false, false, kOptions, kFlags, kAttributes};
}  // namespace

// The spec is a template argument, fixed at compile time, so the request is the only run-time
// input.
Status stghist(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
