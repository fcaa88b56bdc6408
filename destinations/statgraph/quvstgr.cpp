// The class-lookup entry of the statistical graphics module. Package
// "template" holds the graph template and its element classes; the graph view
// ("StatGraphView") is asked for in the package of each destination family
// that draws graphs, and the image renderer ("StatGraphImage") in any package.
// Names compare ignoring case, at equal length only. A class whose set-up is
// not built yet answers as unknown, like any class the module does not have.
//
// The generic view registers as GENDOC.STGGRAPHVIEW while the family views
// name their parent GENDOC.STATGRAPHVIEW: both are this one class.
#include "destinations/statgraph/quvstgr.h"

#include <iterator>
#include <string>

#include "destinations/statgraph/classes.h"
#include "dsup/class_roster.h"
#include "host/core/messages.h"

namespace {
constexpr char kModule[] = "QUVSTGR ";
constexpr char kTemplatePackage[] = "template";
constexpr char kViewClass[] = "StatGraphView";
constexpr char kImageClass[] = "StatGraphImage";
// The message for a graph view asked for in a package that has none.
constexpr int32_t kGraphMessages = 580;
constexpr int32_t kNoViewInPackage = 388;

// Package "template", in the order the names are tested.
constexpr ClassEntry kTemplateClasses[] = {
    {kTemplatePackage, "StatGraph", stggrph},
    {kTemplatePackage, "StgLayout", stglyot},
    {kTemplatePackage, "StgCondBlock", stgcblk},
    {kTemplatePackage, "StgComponent", stgcmpn},
    {kTemplatePackage, "StgGraph2D", stggr2d},
    {kTemplatePackage, "StgAxis", stgaxis},
    {kTemplatePackage, "StgLegend", stglgnd},
    {kTemplatePackage, "StgEntry", stgntry},
    {kTemplatePackage, "StgBandPlot", stgband},
    {kTemplatePackage, "StgBarChart", stgbarc},
    {kTemplatePackage, "StgBVHistogram", stgbihg},
    {kTemplatePackage, "StgBoxPlot", stgboxp},
    {kTemplatePackage, "StgContourPlot", stgcont},
    {kTemplatePackage, "StgEllipsePlot", stgellp},
    {kTemplatePackage, "StgHistogram", stghist},
    {kTemplatePackage, "StgLinePlot", stgline},
    {kTemplatePackage, "StgNeedlePlot", stgneed},
    {kTemplatePackage, "StgFringePlot", stgfrng},
    {kTemplatePackage, "StgScatterPlot", stgscat},
    {kTemplatePackage, "StgScatterMatrix", stgscmx},
    {kTemplatePackage, "StgSeriesPlot", stgseri},
    {kTemplatePackage, "StgStepPlot", stgstep},
    {kTemplatePackage, "StgSurfacePlot", stgsurf},
    {kTemplatePackage, "StgVectorPlot", stgvect},
};
static_assert(std::size(kTemplateClasses) == 24);

// The graph view of each family that draws graphs.
constexpr ClassEntry kViews[] = {
    {"GENDOC", kViewClass, mrkstgv}, {"MARKUP", kViewClass, xmlstgv},  {"HTML", kViewClass, htmstgv},
    {"RTF", kViewClass, rtfstgv},    {"PRINTER", kViewClass, psostgv}, {"MONOSPACE", kViewClass, monstgv},
    // The measured destination is a markup destination that asks in its own package.
    {"MEASURED", kViewClass, xmlstgv},
};

// The generic view's own registered name, which a request may use too.
constexpr ClassEntry kGenericView[] = {{"GENDOC", "StgGraphView", mrkstgv}};

constexpr ClassEntry kImage[] = {{nullptr, kImageClass, stgimg}};

Status found(const ClassEntry* c, ClassRequest* r) { return c->setup ? c->setup(r) : dsup_class_unknown(r, kModule); }

bool named(const ClassRequest* r, const char* name) { return dsup_same_name(name, r->class_name, r->class_length); }

Status lookup(ClassRequest* r) {
  if (dsup_same_name(kTemplatePackage, r->package_name, r->package_length))
    if (const ClassEntry* c = dsup_find_class(kTemplateClasses, r)) return found(c, r);
  if (named(r, kViewClass)) {
    if (const ClassEntry* c = dsup_find_class(kViews, r)) return found(c, r);
    const size_t length = r->package_name && r->package_length > 0 ? static_cast<size_t>(r->package_length) : 0;
    xpmlog(kGraphMessages, kNoViewInPackage, {std::string(length ? r->package_name : "", length)});
    return st::class_not_found;
  }
  if (const ClassEntry* c = dsup_find_class(kGenericView, r)) return found(c, r);
  if (const ClassEntry* c = dsup_find_class(kImage, r)) return found(c, r);
  return dsup_class_unknown(r, kModule);
}
}  // namespace

Status quvstgr(int32_t flag, ClassRequest** request) {
  if (flag == 0) return 0;
  ClassRequest* r = request ? *request : nullptr;
  if (!r) {
    const ClassRequest none{};
    return dsup_class_unknown(&none, kModule);
  }
  return lookup(r);
}
