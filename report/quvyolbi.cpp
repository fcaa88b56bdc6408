// The class-lookup entry of the report-model module. Only the class name is
// compared (any package), with equal length and ignoring case, in the order of
// the table.
#include "report/quvyolbi.h"

#include "report/bi_adapter.h"
#include "report/bi_client.h"
#include "report/table_adapter.h"

#include "dsup/class_roster.h"

namespace {
// Any package; in the order they are compared.
constexpr ClassEntry kClasses[] = {
    {nullptr, "Data", bidata},
    {nullptr, "View", biview},
    {nullptr, "Cell_View", bicelv},
    {nullptr, "CellCltn", bicellc},
    {nullptr, "CellCltnIterator", bicelli},
    {nullptr, "GIXClient", biclient},
    {nullptr, "Adapter", biadapt},
    {nullptr, "Element_Adapter", bielema},
    {nullptr, "Table_Adapter", bitbla},
    {nullptr, "Graph_Adapter", bigrafa},
};
}  // namespace

Status quvyolbi(int32_t flag, ClassRequest** request) {
  // Flag 0 is the host's call when it loads the module: nothing to set up.
  return dsup_class_lookup(kClasses, flag, request, "QUVYOLBI", NullRequest::reported);
}
