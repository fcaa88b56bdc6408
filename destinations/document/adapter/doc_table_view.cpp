// DOCUMENT.TABLE_VIEW: renders nothing; it stores a table output's rows, as
// they are delivered, beside the output the adapter stored. The table view's
// columns, formats and expressions are not prepared: storing rows needs only
// the root view's string set and its registration for the rows.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/table_view.h"
#include "host/classes/methods.h"

namespace {
struct DocTableViewData {
  TableViewData table;
  DocRowStore rows;
};

DocTableViewData* data(Object* self, const ClassRecord* context) { return data_of<DocTableViewData>(self, context); }

Status tv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  ClassRecord* root = context->parent ? context->parent->parent : nullptr;  // YOL.VIEW
  if (!root) return st::no_method;
  Status s = wobmth(self, root, sel::setup, count, items);
  if (failed(s)) return s;
  DocTableViewData* d = data(self, context);
  return doc_rows_begin(&d->rows, self, d->table.view);
}

Status tv_process(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return doc_rows_put(&data(self, context)->rows, count, items);
}

Status tv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  return doc_rows_delete(self, context, selector, &data(self, context)->rows);
}

constexpr Method kMethods[] = {
    {sel::delete_, tv_delete, Bind::instance},
    {sel::setup, tv_setup, Bind::instance},
    {sel::process_data, tv_process, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status doctblv(ClassRequest* request) {
  return setup_class(request,
                     {"DOCUMENT", "TABLE_VIEW", "YOL.TABLE_VIEW", kModules, {}, sizeof(DocTableViewData), 3}, kMethods);
}
