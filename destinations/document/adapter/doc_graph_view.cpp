// DOCUMENT.GRAPH_VIEW: a graph's data is not drawn but stored, as it is
// delivered, beside the output the adapter stored, so that the graph can be
// drawn again from the document. Requests for "StatGraphView" get this class.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "dsup/class_roster.h"
#include "host/classes/methods.h"

namespace {
struct DocGraphViewData {
  ViewData view;
  DocRowStore rows;
};

DocGraphViewData* data(Object* self, const ClassRecord* context) { return data_of<DocGraphViewData>(self, context); }

Status gv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  DocGraphViewData* d = data(self, context);
  return doc_rows_begin(&d->rows, self, d->view);
}

Status gv_process(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return doc_rows_put(&data(self, context)->rows, count, items);
}

Status gv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  return doc_rows_delete(self, context, selector, &data(self, context)->rows);
}

constexpr Method kMethods[] = {
    {sel::delete_, gv_delete, Bind::instance},
    {sel::setup, gv_setup, Bind::instance},
    {sel::process_data, gv_process, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docgrv(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "GRAPH_VIEW", "YOL.VIEW", kModules, {}, sizeof(DocGraphViewData), 3},
                     kMethods);
}

// "StatGraphView" names the same class.
Status docsgrv(ClassRequest* request) { return dsup_class_alias(request, "document", "graph_view"); }
