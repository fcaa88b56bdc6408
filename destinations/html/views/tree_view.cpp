// HTML.TREE_VIEW: the generic tree table, counted among the page's tables
// (attribute 886 of the document) before it is written, as every HTML table is.
#include "destinations/html/classes.h"
#include "destinations/oda/include/tree_view.h"
#include "host/methods.h"

namespace {

Status tree_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  Object* adapter = data_of<TreeViewData>(self, context)->view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem document = item_obj_out(attr::document_object);
  Status s = send(adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  if (!document.v.obj) return st::bad_item;
  AttributeItem counter = item_of(attr::table_counter, ty::i32);
  if (failed(s = send(document.v.obj, sel::get_attrs, counter))) return s;
  return send(document.v.obj, sel::set_attrs, item_i32(attr::table_counter, item_int(counter) + 1));
}

constexpr Method kMethods[] = {
    {sel::pre_table, tree_pre_table, Bind::instance},
};
const char* const kModules[] = {"QUVHTM  "};
}  // namespace

Status htmtrel(ClassRequest* request) {
  return setup_class(request,
                     {"HTML", "TREE_VIEW", "GENDOC.TREE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(TreeViewData)), 3},
                     kMethods);
}
