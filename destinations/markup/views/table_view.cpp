// MARKUP.TABLE_VIEW: the generic table view for a markup document. Before the
// generic column descriptions it describes the table's columns and
// headings to the tagset (table_columns.cpp). Cells carry their raw values
// and formats, and columns stack only when the tagset lays stacked columns
// out.
#include <span>

#include "destinations/generic/include/adapter/table_view_data.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/views/table_columns.h"
#include "host/classes/methods.h"
#include "yol/include/table_view_records.h"

namespace {

// The view's data begins directly after the Object header. No class offset is added, so
// GenTableViewData has to hold the parent's data at its front.
GenTableViewData* view_data(Object* self) {
  return reinterpret_cast<GenTableViewData*>(reinterpret_cast<char*>(self) + sizeof(Object));
}

// Fetches the adapter's document and asks it about stacked columns before the parent's setup runs,
// so the parent already finds `document`, `extended` and `no_stacking` in place. A missing adapter
// or document, or a failed query, returns early and the parent's setup is not reached.
Status view_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = view_data(self);
  Object* adapter = d->parent.view.adapter;
  if (!adapter) return st::bad_item;
  AttributeItem document = item_obj_out(attr::document_object);
  Status s = send(adapter, sel::get_attrs, document);
  if (failed(s)) return s;
  d->document = document.v.obj;
  if (!d->document) return st::bad_item;
  AttributeItem stacked = item_of(attr::stacked_columns_field, ty::i32);
  if (failed(s = send(d->document, sel::get_attrs, stacked))) return s;
  d->extended = 1;
  // Only a 0 answer changes the flag; with any other value `no_stacking` keeps what it held.
  if (item_int(stacked) == 0) d->parent.table.no_stacking = 1;
  // A negative count becomes an empty span; cast straight to size_t it would turn into a huge
  // length.
  return send_to(self, context->parent, sel::setup, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// The tagset's description goes out first, then the parent's column descriptions; a failure in the
// first stops the second. Without a grid, table or document the first part is skipped and the
// parent still runs.
Status view_colspecs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = view_data(self);
  // The first item is taken as the grid by position, with neither its id nor its type checked, so
  // a caller must put the TitleGrid pointer there.
  const auto* grid = count > 0 ? static_cast<const TitleGrid*>(items[0].v.ptr) : nullptr;
  if (grid && d->table && d->document) {
    if (Status s = markup_table_columns(d->table, d->document, *grid); failed(s)) return s;
  }
  return send_to(self, context->parent, sel::colspecs, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// One handler serves five selectors and passes the selector on, which is how
// markup_table_operation tells the steps apart. The parent is not called.
Status view_operation(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableViewData* d = view_data(self);
  if (!d->table || !d->document) return st::bad_item;
  return markup_table_operation(d->table, d->document, selector, count, items);
}

constexpr Method kMethods[] = {
    {sel::setup, view_setup, Bind::instance},
    {sel::colspecs, view_colspecs, Bind::instance},
    {sel::write_colspec, view_operation, Bind::instance},
    {sel::write_colspecs, view_operation, Bind::instance},
    {sel::write_allspecs, view_operation, Bind::instance},
    {sel::write_ltd_colspecs, view_operation, Bind::instance},
    {sel::header_spec, view_operation, Bind::instance},
};
const char* const kModules[] = {"QUVXML  "};
}  // namespace

Status muptbvl(ClassRequest* request) {
  return setup_class(request,
                     {"MARKUP", "TABLE_VIEW", "GENDOC.TABLE_VIEW", kModules, {}, static_cast<int32_t>(sizeof(GenTableViewData)), 3},
                     kMethods);
}
