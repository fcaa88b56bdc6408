// DOCUMENT.GRSEG_VIEW: a graphics segment kept in a document. The root view
// reads which segment the output names (its data object's scalars) and makes
// sure its catalog is there, drawing nothing; the view then stores the data
// object itself (object header and persisted form) in "_data_\_type_" of the
// output's pooled directory, beside the output the adapter stored.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/grseg_view.h"
#include "host/classes/methods.h"

namespace {
Status gv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  GrsegViewData* d = data_of<GrsegViewData>(self, context);
  d->no_render = 1;  // the segment is kept, not drawn
  Status s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return s;
  const OutputInterface& out = d->view.interface_copy;
  if (!out.data) return st::bad_item;
  DocRowStore rows{};
  s = doc_rows_place(&rows, d->view);
  if (!failed(s)) s = doc_store_type(rows.pooled, out.data, out.string_manager);
  const Status ended = doc_rows_end(&rows);
  return failed(s) ? s : ended;
}

constexpr Method kMethods[] = {
    {sel::setup, gv_setup, Bind::instance},
};
const char* const kModules[] = {"QUVDOC  "};
}  // namespace

Status docgrsv(ClassRequest* request) {
  return setup_class(request, {"DOCUMENT", "GRSEG_VIEW", "YOL.GRSEG_VIEW", kModules, {}, sizeof(GrsegViewData), 3},
                     kMethods);
}
