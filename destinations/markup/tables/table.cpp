// MARKUP.TABLE: a generic table whose parts become tagset events. Each method
// keeps the generic behaviour (the parent's method first or last) and sends
// the event of its part from the part-event table of the table's kind. Right
// after the table's own event a place is reserved in the output; the column
// descriptions go there once the columns are known (the first body, or the
// table's end), and every row before the first body writes its row
// description there too.
#include <span>

#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/markup/classes.h"
#include "destinations/markup/document/event_send.h"
#include "destinations/markup/tables/part_events.h"
#include "destinations/markup/tables/table_levels.h"

namespace {

// Set once by muptbl from the parent class. markup_table_level adds it to every table object, so
// no method here may run before that set-up.
int32_t g_offset = 0;

AttributeItem byte_item(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = c;
  return it;
}

// A view built afresh in each method from the table's generic and text-output levels; it owns
// nothing. The event table is picked in the constructor, so a later change of t->part_events does
// not reach an existing view. A table with no part events yet uses those of kind 0.
struct Table {
  explicit Table(Object* self)
      : g(gentable_data(self)),
        t(markup_table_level(self)),
        doc(g->document),
        events(t->part_events ? t->part_events : markup_part_events(0)) {}
  GenTableData* g;
  GenioTableData* t;
  Object* doc;
  const int32_t* events;

  Status start(part::Entry e, bool styled = false, std::initializer_list<AttributeItem> items = {}) const {
    return markup_event(doc, {events[e], EventMode::start, styled}, items);
  }
  Status finish(part::Entry e, bool styled = false) const {
    return markup_event(doc, {events[e], EventMode::finish, styled});
  }
  Status empty(part::Entry e, bool styled = false, std::initializer_list<AttributeItem> items = {}) const {
    return markup_event(doc, {events[e], EventMode::empty, styled}, items);
  }
  ColumnSpec* columns() const { return g->widths.m.columns; }
  // The first column no cell of the current row filled, or null.
  ColumnSpec* current() const {
    // Two states would otherwise look alike: a null cursor before the row's first cell means the
    // first column, while cursor_at_end means that no column is left.
    if (g->cursor_at_end) return nullptr;
    return g->cursor ? g->cursor : columns();
  }
};

Status write_colspecs(const Table& tb) {
  // The number of leading identifier columns; they get a column group of their own.
  const int32_t stub = tb.g->widths.identifier_columns;
  Status s = tb.start(part::colspecs, true, {item_i32(attr::visible_columns, tb.g->widths.column_count)});
  if (!failed(s)) s = tb.start(part::colgroup, true);
  for (ColumnSpec* c = tb.columns(); c && !failed(s); c = c->next_in_list) {
    // Separators stand between entries, so the first column has none before it.
    if (c != tb.columns() && failed(s = tb.empty(part::colspecsep, true))) return s;
    s = tb.empty(part::colspec_entry, true,
                 {item_i32(attr::first_span_column, c->number), item_i32(attr::value_byte_length, c->width_given),
                  item_i32(attr::value_type, c->data_type), byte_item(attr::horizontal_justify, c->justification)});
    // Ends the group after the last identifier column. With 2 identifier columns out of 5, columns
    // 1 and 2 form one group and columns 3 to 5 the next. With a count of 0 everything stays in a
    // single group.
    if (!failed(s) && stub > 0 && c->number == stub) {
      s = tb.finish(part::colgroup, true);
      if (!failed(s)) s = tb.start(part::colgroup, true);
    }
  }
  if (!failed(s)) s = tb.finish(part::colgroup, true);
  return failed(s) ? s : tb.finish(part::colspecs, true);
}

// The column descriptions at the reserved place, when one is still
// reserved (and the table has columns, unless `always`).
Status fill_colspecs(const Table& tb, bool always) {
  // A handle of 0 means that no place is reserved, either because none was asked for or because it
  // has been filled already. That makes a second call, as for a second body or at the table's end,
  // do nothing.
  if (tb.t->colspec_handle == 0 || (!always && !tb.columns())) return 0;
  Status s = markup_start_insertion(tb.doc, tb.t->colspec_handle, false);
  if (!failed(s) && tb.columns()) s = write_colspecs(tb);
  if (!failed(s)) s = markup_end_insertion(tb.doc);
  // Cleared only after the insertion has ended well. From here on row_start and row_end write no
  // row description, and cells are handed a 0 handle, which stops their cell descriptions too.
  if (!failed(s)) tb.t->colspec_handle = 0;
  return s;
}

// The first item is where the parent's constructor puts the new object; the items after it are the
// arguments of the table's start, which is sent at once. A caller therefore gets a table that has
// already started, or null with the status of the failed start.
YOL_METHOD(table_new) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* table = items[0].v.obj;
  Status r = send_to(table, nullptr, sel::table_start, markup_items(count - 1, items + 1));
  if (!failed(r)) return s;
  // A table whose start failed is not handed out.
  send(table, sel::delete_);
  items[0].v.obj = nullptr;
  return r;
}

YOL_METHOD(table_start) {
  TraceGuard trace(self, context, selector);
  GenioTableData* t = markup_table_level(self);
  // The counts number the rows of one table, so they go back to 0 before its first row.
  t->rows_started = t->data_rows_started = 0;
  const auto in = ev::read<ev::table_start>(count, items);
  if (failed(in.status)) return in.status;
  const bool no_insert = in.no_insert_position.i32(0) != 0;
  const int32_t kind = in.table_kind.i32(0);
  // No generic table starts anything of its own: an answer of "no such
  // method" is the inherited start doing nothing.
  Status s = send_to(self, context->parent, sel::table_start, markup_items(count, items));
  if (failed(s) && !status_is(s, st::no_method)) return s;
  // Must come before the Table view below is built, because the view copies this pointer when it
  // is constructed.
  t->part_events = markup_part_events(kind);
  const Table tb(self);
  s = markup_event(tb.doc, {tb.events[part::table]},
                   {item_text(attr::value_type, "table"), item_i32(attr::lookup_id, 1)}, count, items);
  // With no_insert no place is reserved: the table's event is sent, but no new section is asked
  // for.
  if (failed(s) || no_insert) return s;
  // The document answers through this item: it holds 0 going in and is read back as the handle of
  // the reserved section.
  AttributeItem handle = item_i64(attr::reference_out, 0);
  s = send(tb.doc, sel::new_section, handle);
  if (!failed(s)) t->colspec_handle = handle.v.i64;
  return s;
}

YOL_METHOD(table_end) {
  TraceGuard trace(self, context, selector);
  const Table tb(self);
  // A table that had no body still has its place open here. Passing true also ends the insertion
  // for a table without columns, where only row descriptions may have been written.
  Status s = fill_colspecs(tb, true);
  if (!failed(s)) s = tb.finish(part::table);
  return failed(s) ? s : send_to(self, context->parent, sel::table_end, markup_items(count, items));
}

// Start and end selectors share one part, so the finish event carries the same number as its
// start. The default stands for both foot selectors, the only others that kMethods binds to the
// section methods.
part::Entry section_part(int32_t selector) {
  switch (selector) {
    case sel::head_start:
    case sel::head_end:
      return part::head;
    case sel::body_start:
    case sel::body_end:
      return part::body;
    default:
      return part::foot;
  }
}

YOL_METHOD(section_start) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, markup_items(count, items));
  if (failed(s)) return s;
  const Table tb(self);
  // The columns go out after the generic start and before the body's own event. A table with no
  // columns keeps its place open, so its body rows go on adding descriptions until the table's
  // end.
  if (selector == sel::body_start && failed(s = fill_colspecs(tb, false))) return s;
  return markup_event(tb.doc, {tb.events[section_part(selector)], EventMode::start, true},
                      {item_i32(attr::lookup_id, 1)}, count, items);
}

YOL_METHOD(section_end) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, markup_items(count, items));
  return failed(s) ? s : Table(self).finish(section_part(selector), true);
}

YOL_METHOD(row_start) {
  TraceGuard trace(self, context, selector);
  const Table tb(self);
  // Counted before anything is sent, so the first row is number 1. After one head row, the first
  // body row is row 2 but data row 1.
  ++tb.t->rows_started;
  if (tb.g->section == section::body) ++tb.t->data_rows_started;
  // Only the start of the row description is written here. The cells add theirs at the same place,
  // and row_end closes it through close_rowspec, so the handle must not be cleared in the middle
  // of a row.
  if (tb.t->colspec_handle != 0) {
    Status s = markup_start_insertion(tb.doc, tb.t->colspec_handle, true);
    if (!failed(s)) s = tb.start(part::rowspec, true);
    if (!failed(s)) s = markup_end_insertion(tb.doc);
    if (failed(s)) return s;
  }
  // The table's own items come first and the caller's follow through gen_continue. The row's event
  // number travels as element_event, which MARKUP.TROW stores and uses for both its start and its
  // finish.
  AttributeItem sent[] = {item_i32(attr::element_event, tb.events[part::row]),
                          item_i32(attr::event_row, tb.t->rows_started),
                          item_i32(attr::event_data_row, tb.t->data_rows_started),
                          item_ptr(attr::cell_first_column, tb.columns()), gen_continue(count, items)};
  return send_to(self, context->parent, sel::row_start, std::span(sent));
}

// The cell descriptions the row's cells left out (the columns from the
// first one no cell filled, while it is covered from above), then the end
// of the row description.
Status close_rowspec(const Table& tb) {
  Status s = markup_start_insertion(tb.doc, tb.t->colspec_handle, true);
  // Only the first unfilled column is tested; if it is covered, the loop describes every column
  // from there to the end of the list. A column with a row_span of 3 is covered while pending_rows
  // is 1 or 2, but not at 0 or 3.
  if (ColumnSpec* c = tb.current(); markup_covered(c)) {
    while (c && !failed(s)) {
      if (c->number > 1 && failed(s = tb.empty(part::cellspecsep))) return s;
      if (failed(s = tb.empty(part::cellspec, true))) return s;
      // This call moves c on, so the loop has no step of its own. It goes forward by at least one
      // column even when col_span is 0.
      s = markup_over_span(c, [&] { return tb.empty(part::cellspecspan); });
    }
  }
  if (!failed(s)) s = tb.finish(part::rowspec, true);
  return failed(s) ? s : markup_end_insertion(tb.doc);
}

// The row-span fills of the columns no cell of the row filled.
Status fill_row_spans(const Table& tb) {
  ColumnSpec* c = tb.current();
  // Unlike the descriptions, these fills go to the current place in the output, so they are needed
  // in body rows as well, after the reserved place is closed.
  if (!markup_covered(c)) return 0;
  Status s = 0;
  while (c && !failed(s)) {
    if (c->number > 1 && failed(s = tb.empty(part::rowspanfillsep))) return s;
    // A covering cell 3 columns wide gives one rowspancolspanfill with a span of 3, then three
    // rowspanfill events. A col_span of 0 or 1 counts as 1.
    const int32_t span = c->col_span > 1 ? c->col_span : 1;
    s = tb.empty(part::rowspancolspanfill, false, {item_i32(attr::cell_col_span, span)});
    if (!failed(s)) s = markup_over_span(c, [&] { return tb.empty(part::rowspanfill); });
  }
  return s;
}

YOL_METHOD(row_end) {
  TraceGuard trace(self, context, selector);
  const Table tb(self);
  // Both steps start from the row's cursor and leave it unchanged, since they move only a local
  // pointer. They run before the parent is told that the row has ended.
  Status s = tb.t->colspec_handle != 0 ? close_rowspec(tb) : 0;
  if (!failed(s)) s = fill_row_spans(tb);
  return failed(s) ? s : send_to(self, context->parent, sel::row_end, markup_items(count, items));
}

YOL_METHOD(cell_start) {
  TraceGuard trace(self, context, selector);
  const Table tb(self);
  CellRecord local;
  CellRecord& rec = CellRecord::received(local, count, items);
  if (failed(rec.in.status)) return rec.in.status;
  const bool header = rec.in.heading_cell.i32() != 0;
  // The event number tells the cell whether it is a header or a data cell. The handle goes along
  // as reference_out; once the column descriptions are written it is 0, and MARKUP.TCELL then
  // writes no description.
  AttributeItem sent[] = {item_i32(attr::element_event, tb.events[header ? part::header : part::data]),
                          item_i32(attr::event_row, tb.t->rows_started),
                          item_i32(attr::event_data_row, tb.t->data_rows_started),
                          item_i64(attr::reference_out, tb.t->colspec_handle), CellRecord::carrier(),
                          gen_continue(count, items)};
  rec.hand_on(sent);
  return send_to(self, context->parent, sel::cell_start, std::span(sent));
}

// Bound to the three column description selectors. Nothing is sent for them at this point, because
// write_colspecs later writes all the columns from the generic table's list.
YOL_METHOD(pass_on) { return send_to(self, context->parent, selector, markup_items(count, items)); }

constexpr Method kMethods[] = {
    {sel::new_, table_new, Bind::class_method},       {sel::colspec_start, pass_on, Bind::instance},
    {sel::colspec, pass_on, Bind::instance},          {sel::colspec_end, pass_on, Bind::instance},
    {sel::table_start, table_start, Bind::instance},  {sel::table_end, table_end, Bind::instance},
    {sel::head_start, section_start, Bind::instance}, {sel::head_end, section_end, Bind::instance},
    {sel::body_start, section_start, Bind::instance}, {sel::body_end, section_end, Bind::instance},
    {sel::foot_start, section_start, Bind::instance}, {sel::foot_end, section_end, Bind::instance},
    {sel::row_start, row_start, Bind::instance},      {sel::row_end, row_end, Bind::instance},
    {sel::cell_start, cell_start, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

GenioTableData* markup_table_level(Object* table) { return genio_level_at<GenioTableData>(table, g_offset); }

Status markup_genio_parent(const char* name, ClassRecord** parent) { return host_find_class("genio", name, parent); }

Status muptbl(ClassRequest* request) {
  ClassRecord* parent = nullptr;
  Status s = markup_genio_parent("table", &parent);
  if (failed(s)) return s;
  // The parent must be found first: its layout gives both this offset and the instance size. The
  // class adds no storage of its own, so its objects are as large as the parent's.
  g_offset = genio_level_offset<GenioTableData>(parent);
  return setup_class(request, {"MARKUP", "TABLE", "GENIO.TABLE", kModules, {}, parent->layout->instance_size},
                     kMethods);
}
