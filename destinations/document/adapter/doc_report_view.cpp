// DOCUMENT.REPORT_VIEW: a report's rows, as its data delivers them, stored
// beside the output the adapter stored, through a report helper. The host's
// report view (the parent) takes each delivery first.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"
#include "yol/include/string_tables.h"

namespace {
struct DocReportViewData {
  // The parent's setup must have run before this is read, because doc_rows_place takes the adapter
  // from it and rpv_setup takes the data object.
  ViewData view;
  DocRowStore rows;
};

DocReportViewData* data(Object* self, const ClassRecord* context) { return data_of<DocReportViewData>(self, context); }

Status rpv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  // The parent goes first: a failure here returns before any directory is opened or helper made.
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  DocReportViewData* d = data(self, context);
  // The pooled directory has to be open before the helper begins, since its handle is passed along
  // below. If a later step fails, the handles stay recorded in rows, where doc_rows_end finds and
  // closes them.
  if (failed(s = doc_rows_place(&d->rows, d->view))) return s;
  const AttributeItem placement = item_ptr(attr::pool, self->pool);
  // Made here and not by doc_rows_start, which would make a table helper. This one begins with
  // just the data object and the pooled directory, without strings or document.
  if (failed(s = host_new_inst("Document", "Report_helper", &d->rows.helper, &placement))) return s;
  return send(d->rows.helper, sel::begin_process_data, item_obj(attr::positional, d->view.interface_copy.data),
              item_stream(attr::positional, d->rows.pooled));
}

Status rpv_process(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  // A delivery the parent refuses is not stored.
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  return doc_rows_put(&data(self, context)->rows, count, items);
}

Status rpv_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  return doc_rows_delete(self, context, selector, &data(self, context)->rows);
}

constexpr Method kMethods[] = {
    {sel::setup, rpv_setup, Bind::instance},
    {sel::process_data, rpv_process, Bind::instance},
    {sel::delete_, rpv_delete, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docrptv(ClassRequest* request) {
  return setup_class(request,
                     {"DOCUMENT", "REPORT_VIEW", "REPORT.VIEW", kModules, {}, sizeof(DocReportViewData), 3}, kMethods);
}
