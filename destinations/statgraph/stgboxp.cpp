// TEMPLATE.STGBOXPLOT: a box plot: box, whiskers, mean and median marks, outliers ("StatBox").
#include "destinations/statgraph/stgplot.h"

namespace {
// The conversion decides how a value is read: the statistic comes from a column, sizes and shapes
// are plain text, and the colours, patterns and marks go through the style conversion.
constexpr OptionAttribute kOptions[] = {
    {attr::statvar, Conv::column, "statvar"},
    {attr::boxsize, Conv::text, "boxsize"},
    {attr::boxscale, Conv::text, "boxscale"},
    {attr::capshape, Conv::text, "capshape"},
    {attr::box_connect, Conv::text, "connect"},
    {attr::meancolor, Conv::style, "meancolor"},
    {attr::meansize, Conv::style, "meansize"},
    {attr::meansymbol, Conv::style, "meansymbol"},
    {attr::mediancolor, Conv::style, "mediancolor"},
    {attr::mediansize, Conv::style, "mediansize"},
    {attr::mediansymbol, Conv::style, "mediansymbol"},
    {attr::whiskercolor, Conv::style, "whiskercolor"},
    {attr::whiskerpattern, Conv::style, "whiskerpattern"},
    {attr::whiskerthickness, Conv::style, "whiskerthickness"},
    {attr::outlinecolor, Conv::style, "outlinecolor"},
    {attr::outlinepattern, Conv::style, "outlinepattern"},
    {attr::outlinethickness, Conv::style, "outlinethickness"},
};
// The flags named for the element. This list is wider than the declared one below: extreme, bit
// 83, appears only here. A flag in both lists must carry the same bit number in each, as notches
// does with 91.
constexpr FlagAttribute kFlags[] = {
    {attr::extreme, 83, "extreme"},
    {attr::notches, 91, "notches"},
    {attr::labelfar, 88, "labelfar"},
    {attr::spread, 93, "spread"},
};
// Their bit numbers are part of every stored graph template.
constexpr FlagAttribute kDeclared[] = {
    {attr::labelfar, 88, "labelfar"},
    {attr::notches, 91, "notches"},
    {attr::spread, 93, "spread"},
};
// Built from the declared list, not from kFlags, so a flag added only above gets no declaration
// from this class.
constexpr auto kAttributes = stg_flag_declarations(kDeclared);
constexpr PlotSpec kSpec{"STGBOXPLOT", "StatBox", false, false, false, kOptions, kFlags, kAttributes};
}  // namespace

// The specification is a template argument, which is why it and its tables must be compile-time
// constants.
Status stgboxp(ClassRequest* request) { return stg_plot_setup<kSpec>(request); }
