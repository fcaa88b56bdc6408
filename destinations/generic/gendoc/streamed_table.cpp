// GENDOC.TABLE as a streamed table (streamed_table.h): the column list from
// the column specifications, the current section, and one row at a time. A
// cell is placed at the row's cursor, past the columns a row span from above
// still covers, and the cursor moves past its span.
#include <span>

#include "destinations/generic/gendoc/document_internal.h"
#include "destinations/generic/gendoc/gendoc_items.h"
#include "destinations/generic/gendoc/streamed_table.h"
#include "host/assert.h"
#include "host/methods.h"
#include "host/pools.h"

namespace {

// Handlers for a table object that takes its content as a run of calls and keeps only the column
// list and at most one open row between them. Column specifications append columns, a row start
// creates a row object, and cell calls choose columns here before the row object gets them. The
// column list outlives the rows, since it carries row spans from one row to the next. Cell and
// row-end calls that arrive with no open row return 0 and do nothing. The object is reference
// counted, and the last release deletes it.
#define METHOD(name)                                                                                   \
  Status name([[maybe_unused]] Object* self, [[maybe_unused]] ClassRecord* context,                   \
              [[maybe_unused]] int32_t selector, [[maybe_unused]] int32_t count,                     \
              [[maybe_unused]] AttributeItem* items, Callable*)

StreamTableData* data(Object* self) { return stream_table(self); }

AttributeItem* record_of(int32_t count, AttributeItem* items) {
  AttributeItem* it = gen_find_named(count, items, attr::resolved);
  return it && it->type == ty::list ? it->p.items : nullptr;
}

// Drops the table's reference to the open row. Clearing the pointer makes a second call harmless,
// so row start, row end, table end and delete can call it without checking first.
void end_row(StreamTableData* t) {
  if (t->row) send(t->row, sel::release);
  t->row = nullptr;
}

// Appends a column and numbers it one above the previous count, so numbers rise along the list,
// which the search in place() relies on. Returns null with the list unchanged when the pool gives
// no memory.
StreamColumn* add_column(Object* self, StreamTableData* t) {
  auto* c = static_cast<StreamColumn*>(pool_alloc(self->pool, sizeof(StreamColumn)));
  if (!c) return nullptr;
  c->number = ++t->column_count;
  (t->last ? t->last->next : t->first) = c;
  t->last = c;
  return c;
}

// A positional value: an int32, or a measure text read as its leading digits.
int32_t width_of(const AttributeItem& it) {
  // Text such as "12.5in" gives 12, and text with no leading digit gives 0; the unit is ignored.
  if (it.type != ty::text) return gen_item_int(it);
  int32_t width = 0;
  for (char ch : it.text_view()) {
    // The limit is tested before the multiplication: the largest width let through is 214748363,
    // which becomes at most 2147483639 and still fits an int32. Further digits are dropped.
    if (ch < '0' || ch > '9' || width > INT32_MAX / 10 - 1) break;
    width = width * 10 + (ch - '0');
  }
  return width;
}

METHOD(table_new) {
  Object* document = gen_object_of(count, items, attr::document);
  AttributeItem* record = record_of(count, items);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // The new object is read from the first item, which holds it once the parent's call has
  // succeeded.
  StreamTableData* t = data(items[0].v.obj);
  t->document = document;
  t->record = record;
  // The creator holds this first reference, and table_release gives it up.
  t->references = 1;
  t->section = tsection::body;
  return s;
}

METHOD(table_delete) {
  {
    // The inner block ends the trace guard before the parent's delete runs. The row and the
    // columns must also go first, as freeing them needs the object's data and pool.
    TraceGuard trace(self, context, selector);
    StreamTableData* t = data(self);
    end_row(t);
    for (StreamColumn* c = t->first; c;) {
      StreamColumn* next = c->next;
      pool_free(self->pool, c);
      c = next;
    }
    t->first = t->last = t->cursor = nullptr;
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

METHOD(table_bind) {
  ++data(self)->references;
  return 0;
}

METHOD(table_release) {
  StreamTableData* t = data(self);
  YOL_ASSERT(t->references > 0);
  if (--t->references > 0) return 0;
  return send(self, sel::delete_);
}

METHOD(table_colspec) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  StreamColumn* c = add_column(self, t);
  if (!c) return st::out_of_memory;
  Items in(count, items);
  // The three values go by position: width, justification, data type. Each is tested separately,
  // so a missing one does not stop the others from being read.
  if (const AttributeItem* w = in.at(0); w && w->id == attr::positional) c->width = width_of(*w);
  if (const AttributeItem* j = in.at(1); j && j->id == attr::positional) c->justification = static_cast<char>(gen_item_int(*j));
  if (const AttributeItem* k = in.at(2); k && k->id == attr::positional) c->data_type = gen_item_int(*k);
  return 0;
}

METHOD(table_section) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  switch (selector) {
    case sel::head_start: t->section = tsection::head; break;
    // Rows that follow a closed head or foot count as body, and those after a closed body count as
    // foot. A row copies the section when it starts, so a later change does not reach it.
    case sel::head_end:
    case sel::body_start: t->section = tsection::body; break;
    case sel::body_end:
    case sel::foot_start: t->section = tsection::foot; break;
    case sel::foot_end: t->section = tsection::body; break;
    default: break;
  }
  return 0;
}

METHOD(table_row_start) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  // Releases a row whose end never came.
  end_row(t);
  // One row of each running span is used up here, before any cell is placed.
  for (StreamColumn* c = t->first; c; c = c->next)
    if (c->covered > 0) --c->covered;
  t->cursor = t->first;
  AttributeItem made[3] = {item_obj(attr::document, t->document), item_obj(attr::table, self),
                           gen_continue(count, items)};
  Object* row = nullptr;
  Status s = gendoc_new_object(t->document, "trow", &row, 3, made);
  if (failed(s) || !row) return failed(s) ? s : st::out_of_memory;
  // Stored before the row start is sent, so end_row can still release the row if that call fails.
  t->row = row;
  stream_row(row)->section = t->section;
  // A negative count would turn into a huge size, so it is taken as zero.
  return send_to(row, nullptr, sel::row_start, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
}

// The column a cell starts in: the cursor (or the column it names), past
// every column a row span still covers; columns are added as needed.
StreamColumn* place(Object* self, StreamTableData* t, int32_t first_number) {
  StreamColumn* c = t->cursor;
  if (first_number > 0) {
    c = t->first;
    while (c && c->number < first_number) c = c->next;
    // With two columns present and column 5 named, this adds 3, 4 and 5.
    while (!c || c->number < first_number) {
      c = add_column(self, t);
      if (!c) return nullptr;
    }
  }
  while (c && c->covered > 0) c = c->next;
  // A null column means the position is past the last one, so the table grows by one.
  return c ? c : add_column(self, t);
}

METHOD(table_cell_start) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  if (!t->row) return 0;
  const int32_t first = gen_int_of(count, items, attr::first_span_column, 0);
  const int32_t last = gen_int_of(count, items, attr::last_span_column, 0);
  int32_t span = gen_int_of(count, items, attr::cell_col_span, 1);
  // A span of -1 means as many columns as the table has now. Named first and last columns override
  // it: 2 to 4 gives 3.
  if (span == -1) span = t->column_count;
  if (first > 0 && last >= first) span = last - first + 1;
  span = span < 1 ? 1 : span;
  int32_t rows = gen_int_of(count, items, attr::cell_row_span, 1);
  rows = rows < 1 ? 1 : rows;
  StreamColumn* start = place(self, t, first);
  if (!start) return st::out_of_memory;
  StreamColumn* c = start;
  for (int32_t i = 0; i < span; ++i) {
    if (!c && !(c = add_column(self, t))) return st::out_of_memory;
    // The count includes the current row. A cell of two rows sets 2; the next row start lowers it
    // to 1, so place() skips the column, and the one after lowers it to 0 and frees it.
    c->covered = rows;
    c->row_span = rows;
    // The starting column holds the full span and the others 1.
    c->column_span = i == 0 ? span : 1;
    t->cursor = c->next;
    c = c->next;
  }
  if (!c) t->cursor = nullptr;
  AttributeItem call[6] = {item_obj_out(attr::result_object), item_ptr(attr::cell_column, start),
                           item_i32(attr::cell_span, span),   item_i32(attr::cell_row_count, rows),
                           item_i32(attr::cell_section, t->section), gen_continue(count, items)};
  Status s = send(t->row, sel::cell_start, std::span(call));
  // The row answers into the local list, so its result is copied to the caller's item, or null if
  // no object came back.
  if (AttributeItem* out = gen_find_named(count, items, attr::result_object))
    *out = item_obj(attr::result_object, call[0].type == ty::object ? call[0].v.obj : nullptr);
  return s;
}

METHOD(table_pass_to_row) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  return t->row ? send_to(t->row, nullptr, selector, std::span(items, static_cast<size_t>(count > 0 ? count : 0))) : 0;
}

METHOD(table_row_end) {
  TraceGuard trace(self, context, selector);
  StreamTableData* t = data(self);
  if (!t->row) return 0;
  Status s = send_to(t->row, nullptr, sel::row_end, std::span(items, static_cast<size_t>(count > 0 ? count : 0)));
  // The row is released even when its end call failed, and that status is still returned.
  end_row(t);
  return s;
}

METHOD(table_end) {
  TraceGuard trace(self, context, selector);
  end_row(data(self));
  return 0;
}

METHOD(table_attribute) {
  StreamTableData* t = data(self);
  if (selector == sel::get_attrs && items[0].id == attr::cell_section) answer_i32(items[0], t->section);
  return 0;
}

// The six section selectors share one handler that switches on the selector, so another one added
// here also needs a case there.
constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},
    {sel::delete_, table_delete, Bind::instance},
    {sel::bind, table_bind, Bind::instance},
    {sel::release, table_release, Bind::instance},
    {sel::colspec_start, nullptr, Bind::declared},
    {sel::colspec, table_colspec, Bind::instance},
    {sel::colspec_end, nullptr, Bind::declared},
    {sel::head_start, table_section, Bind::instance},
    {sel::head_end, table_section, Bind::instance},
    {sel::body_start, table_section, Bind::instance},
    {sel::body_end, table_section, Bind::instance},
    {sel::foot_start, table_section, Bind::instance},
    {sel::foot_end, table_section, Bind::instance},
    {sel::row_start, table_row_start, Bind::instance},
    {sel::row_end, table_row_end, Bind::instance},
    {sel::cell_start, table_cell_start, Bind::instance},
    {sel::cell_end, table_pass_to_row, Bind::instance},
    {sel::table_end, table_end, Bind::instance},
    {attr::cell_section, table_attribute, Bind::accessor},
};
const AttributeDeclaration kAttributes[] = {
    {attr::cell_section, -1, attraccess::read_write, ty::i32, 0, 0, 0},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status gentbl(ClassRequest* request) {
  return setup_class(request,
                     {"GENDOC", "TABLE", "YOL.YOL", kModules, kAttributes,
                      static_cast<int32_t>(sizeof(StreamTableData)), 0x801},
                     kMethods);
}
