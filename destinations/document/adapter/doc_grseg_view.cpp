// DOCUMENT.GRSEG_VIEW: a graphics segment kept in a document. The root view
// reads which segment the output names (its data object's scalars) and makes
// sure its catalog is there, drawing nothing; the view then stores the data
// object itself (object header and persisted form) in "_data_\_type_" of the
// output's pooled directory, beside the output the adapter stored.
#include "destinations/document/adapter/doc_row_store.h"
#include "destinations/document/document/tree_internal.h"
#include "destinations/document/helper/helper_internal.h"
#include "destinations/document/quvdoc.h"
#include "destinations/oda/include/grseg_view.h"
#include "host/methods.h"
#include "yol/include/yol_services.h"

namespace {
constexpr char kData[] = "_data_";
constexpr char kType[] = "_type_";

// The data object into "_type_" of a new "_data_" under the pooled directory.
Status store_object(IsHandle pooled, Object* object, Object* strings) {
  IsHandle data = 0, type = 0;
  StringTable* table = nullptr;
  Status s = make_system_item(pooled, &data, kData, nullptr, is_kind::directory);
  if (!failed(s)) s = make_system_item(data, &type, kType, nullptr, is_kind::member);
  if (!failed(s)) s = open_string_table(strings, data, 2, &table);
  if (!failed(s)) s = yolv::yolstob(type, object, table);
  const Status t = table ? close_string_table(strings, table) : 0;
  const Status c = type ? xysclos(type, 0) : 0;
  if (data) xysclos(data, 0);
  return failed(s) ? s : failed(t) ? t : c;
}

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
  if (!failed(s)) s = store_object(rows.pooled, out.data, out.string_manager);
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
