// GENDOC.TROW of the streamed table (streamed_table.h): one row; it makes
// each of its cells, of the document's package, hands it the cell events and
// lets it go at the cell's end.
#include <span>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/gendoc/gendoc_items.h"
#include "destinations/generic/gendoc/streamed_table.h"
#include "host/assert.h"
#include "host/methods.h"

namespace {

#define METHOD(name)                                                                                   \
  Status name([[maybe_unused]] Object* self, [[maybe_unused]] ClassRecord* context,                   \
              [[maybe_unused]] int32_t selector, [[maybe_unused]] int32_t count,                     \
              [[maybe_unused]] AttributeItem* items, Callable*)

// Gives up the row's one reference to its cell and clears the pointer. A second call does nothing,
// so the start of a cell, the end of a cell and the deletion of the row can each call it without
// asking whether a cell is open.
void end_cell(StreamRowData* r) {
  if (r->cell) send(r->cell, sel::release);
  r->cell = nullptr;
}

METHOD(row_new) {
  Object* document = gen_object_of(count, items, attr::document);
  Object* table = gen_object_of(count, items, attr::table);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  StreamRowData* r = stream_row(items[0].v.obj);
  // Document and table are stored without a bind, so both must outlive the row.
  r->document = document;
  r->table = table;
  r->references = 1;
  return s;
}

METHOD(row_delete) {
  {
    // The inner block ends the trace while the row still exists; the root delete below takes the
    // object away.
    TraceGuard trace(self, context, selector);
    // A row that is deleted in the middle of a cell still releases that cell.
    end_cell(stream_row(self));
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

METHOD(row_bind) {
  ++stream_row(self)->references;
  return 0;
}

METHOD(row_release) {
  StreamRowData* r = stream_row(self);
  YOL_ASSERT(r->references > 0);
  if (--r->references > 0) return 0;
  return send(self, sel::delete_);
}

// Item 0 is the out item of the cell; the table's placing items and the
// document's follow.
METHOD(row_cell_start) {
  TraceGuard trace(self, context, selector);
  StreamRowData* r = stream_row(self);
  // A cell left open by the caller is released here, but it gets no cell_end event.
  end_cell(r);
  // The row's own document and table are put in front, and the third item leads on to the caller's
  // list, so the new cell finds its column, spans and section there.
  AttributeItem made[3] = {item_obj(attr::document, r->document), item_obj(attr::table, r->table),
                           gen_continue(count, items)};
  Object* cell = nullptr;
  Status s = gendoc_new_object(r->document, "tcell", &cell, 3, made);
  // A successful status with no object is turned into an error, because the code below uses the
  // cell.
  if (failed(s) || !cell) return failed(s) ? s : st::out_of_memory;
  // The cell is stored before its start event, so that a failing cell_start still leaves it where
  // cell_end or the row's deletion will release it.
  r->cell = cell;
  // The out item is filled before the event goes out, so the cell's own cell_start already sees
  // itself in item 0.
  if (count > 0 && items[0].id == attr::result_object) items[0] = item_obj(attr::result_object, cell);
  return send_to(cell, nullptr, sel::cell_start, std::span(items, static_cast<size_t>(count)));
}

METHOD(row_cell_end) {
  TraceGuard trace(self, context, selector);
  StreamRowData* r = stream_row(self);
  // An end without an open cell is accepted and does nothing.
  if (!r->cell) return 0;
  Status s = send_to(r->cell, nullptr, sel::cell_end, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  // The cell is let go even when its cell_end failed; the failure is still answered.
  end_cell(r);
  return s;
}

constexpr Method kMethods[] = {
    {sel::new_, row_new, Bind::class_method},
    {sel::delete_, row_delete, Bind::instance},
    {sel::bind, row_bind, Bind::instance},
    {sel::release, row_release, Bind::instance},
    {sel::row_start, nullptr, Bind::declared},
    {sel::row_end, nullptr, Bind::declared},
    {sel::cell_start, row_cell_start, Bind::instance},
    {sel::cell_end, row_cell_end, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gentrow(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TROW", "YOL.YOL", kModules, {}, static_cast<int32_t>(sizeof(StreamRowData)), 0x801},
                     kMethods);
}
