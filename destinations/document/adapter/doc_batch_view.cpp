// DOCUMENT.BATCH_VIEW: a listing's lines are not printed but stored, as they
// are delivered, beside the output the adapter stored. The root batch view's
// setup checks the listing's shape; its lines never reach format_row.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/batch_view.h"
#include "host/classes/methods.h"

namespace {
// Passes a listing's delivered items to a row store kept in the instance data, next to the parent
// view's own fields. Setup begins the store, each process_data call puts its items into it, and
// delete hands it over to be ended. Setup has to succeed before lines are delivered, since it is
// what begins the store.
struct DocBatchViewData {
  BatchViewData batch;
  DocRowStore rows;
};

DocBatchViewData* data(Object* self, const ClassRecord* context) { return data_of<DocBatchViewData>(self, context); }

// The parent's setup runs first, and its failure is returned before the store is begun.
Status bv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  DocBatchViewData* d = data(self, context);
  return doc_rows_begin(&d->rows, self, d->batch.view);
}

// The parent's process_data is not called, so the items reach the store as they came, and the
// store's status is the answer.
Status bv_process(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return doc_rows_put(&data(self, context)->rows, count, items);
}

// Answers success without formatting, in place of the parent's method.
Status bv_format_row(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

Status bv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  return doc_rows_delete(self, context, selector, &data(self, context)->rows);
}

constexpr Method kMethods[] = {
    {sel::delete_, bv_delete, Bind::instance},
    {sel::setup, bv_setup, Bind::instance},
    {sel::process_data, bv_process, Bind::instance},
    {sel::format_row, bv_format_row, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docbatv(ClassRequest* request) {
  return setup_class(request,
                     {"DOCUMENT", "BATCH_VIEW", "YOL.BATCH_VIEW", kModules, {}, sizeof(DocBatchViewData), 3}, kMethods);
}
