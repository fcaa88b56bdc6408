// HTML.TREE_VIEW: the generic tree table, counted among the page's tables
// (attribute 886 of the document) before it is written, as every HTML table is.
#include "destinations/html/classes.h"
#include "destinations/oda/include/tree_view.h"
#include "host/classes/methods.h"

namespace {

constexpr Method kMethods[] = {
    {sel::pre_table, tree_view_count_table, Bind::instance},
};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

Status htmtrel(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "TREE_VIEW", "GENDOC.TREE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(TreeViewData)), 3},
                     kMethods);
}
