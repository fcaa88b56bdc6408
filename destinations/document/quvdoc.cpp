// The class-lookup entry of the document store module. The request name is
// compared by its length and then without regard to case; the package is not
// compared. Classes that are not built yet answer "class not found" with
// their name and the module's tag.
#include "destinations/document/quvdoc.h"

#include "dsup/class_roster.h"

namespace {
constexpr ClassEntry kClasses[] = {
    {nullptr, "document", doc},
    {nullptr, "oda", docoda},
    {nullptr, "table_view", doctblv},
    {nullptr, "tree_view", doctrev},
    {nullptr, "by_view", docbyv},
    {nullptr, "doc_iterator", dociter},
    {nullptr, "doc_manager", docman},
    {nullptr, "report_view", docrptv},
    {nullptr, "rep_view", docrepv},
    {nullptr, "print_view", docprtv},
    {nullptr, "freq_view", docfrev},
    {nullptr, "batch_view", docbatv},
    {nullptr, "grseg_view", docgrsv},
    {nullptr, "table_helper", doctblh},
    {nullptr, "report_helper", docrpth},
    {nullptr, "graph_view", docgrv},
    {nullptr, "StatGraphView", docsgrv},
};
static_assert(sizeof kClasses / sizeof kClasses[0] == 17);
}  // namespace

Status quvdoc(int32_t flag, ClassRequest** request) { return dsup_class_lookup(kClasses, flag, request, "QUVDOC  "); }
