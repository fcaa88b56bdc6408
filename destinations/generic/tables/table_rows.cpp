// GENDOC.TABLE's section, row and cell events: the edges between sections, the
// rows streamed through one row object or collected per section, and the
// placement of cells over columns with their column and row spans.
#include <algorithm>
#include <iterator>
#include <span>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/cell_record.h"
#include "destinations/generic/tables/table_class.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"

namespace {
// Turns section, row and cell events into messages to row objects and works out which columns each
// cell covers. When the table collects, each row start makes a new row object and the row end
// files it under the current section; otherwise one row object serves row after row. The section
// events set the section that picks the list and the row count, and put edges on the previous row
// once it proves to be the last. Each row start counts down the row spans that cell placement
// reads, so it must come before the row's cells. The table end settles the final row and normally
// releases what is held.
constexpr int32_t kHeadKeep = 1001;
constexpr int32_t kLastHeadKeep = 2001;
constexpr int32_t kFrameBits = 0xf;
constexpr int32_t kRulesBits = 0xf;
constexpr int32_t kAllColumns = -1;
constexpr int32_t kFlankSlots = 4;

// The section number that indexes lists and section_rows also picks the bit: section 2 gives 4.
int64_t collect_bit(int32_t section) { return int64_t(1) << section; }

Status set_edges(Object* target, int32_t code, bool remove = false) {
  // A missing target counts as success, so callers can pass the previous row even when there is
  // none.
  if (!target) return 0;
  if (remove) return send(target, sel::set_edges, item_i32(0, code), item_i32(attr::edge_value, 1));
  return send(target, sel::set_edges, item_i32(0, code));
}

int32_t read_int(Object* o, int16_t id, int32_t fallback) {
  // The item starts out with the fallback, so an object that answers without touching it also
  // yields the fallback.
  AttributeItem it = item_i32(id, fallback);
  if (!o || failed(send(o, sel::get_attrs, it))) return fallback;
  return item_int(it);
}

Status write_int(Object* o, int16_t id, int32_t value) {
  return o ? send(o, sel::set_attrs, item_i32(id, value)) : 0;
}

// Section events answer 0 whatever their sends answer; the first failure is
// logged, so that it is not lost.
struct Quiet {
  Status first = 0;
  void operator()(Status s) {
    // Later failures do not replace the first one.
    if (failed(s) && !failed(first)) first = s;
  }
  Status done() const {
    if (failed(first)) xprrlog(0, first);
    return 0;
  }
};

void send_flags(GenTableData* t, Quiet& q) {
  // A row receives the flags when it is made, so a change during its life has to be sent to it.
  // With no row yet, the next make_row passes them on.
  if (t->row) q(send(t->row, sel::set_attrs, item_i64(attr::section_flags, t->section_flags)));
}

// Entering and leaving a collected section.
void enter(GenTableData* t, int32_t section, Quiet& q) {
  if (!(t->section_flags & collect_bit(section))) return;
  // Cell placement reads this bit to decide whether to hold cells for continuation from the row
  // below.
  t->section_flags |= secflag::inside;
  send_flags(t, q);
}
void leave(GenTableData* t, int32_t section, Quiet& q) {
  if (!(t->section_flags & collect_bit(section))) return;
  t->section_flags &= ~secflag::inside;
  send_flags(t, q);
}

// A section's start or end: `body` reads the event's typed view.
template <class Event, class Body>
Status section_event(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                     Body body) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  const auto in = ev::read<Event>(count, items);
  if (failed(in.status)) return in.status;
  Quiet q;
  body(t, in, q);
  // Reset at both the start and the end of a section, so the next row is number 1 again. When the
  // items cannot be read, neither this nor the body runs.
  t->row_number = 0;
  return q.done();
}

// Capacity goes from 25 to 75 to 175. Both new arrays are obtained before either old one is given
// up, so a failure leaves the list intact.
bool add_row(Pool* pool, RowList* list, Object* row) {
  if (list->count == list->capacity) {
    const int32_t capacity = list->capacity * 2 + 25;
    auto* rows = static_cast<Object**>(pool_alloc(pool, capacity * int64_t(sizeof(Object*))));
    auto* marks = static_cast<Object**>(pool_alloc(pool, capacity * int64_t(sizeof(Object*))));
    if (!rows || !marks) {
      pool_free(pool, rows);
      pool_free(pool, marks);
      return false;
    }
    std::copy(list->rows, list->rows + list->count, rows);
    std::copy(list->marks, list->marks + list->count, marks);
    pool_free(pool, list->rows);
    pool_free(pool, list->marks);
    list->rows = rows;
    list->marks = marks;
    list->capacity = capacity;
  }
  list->rows[list->count] = row;
  // A null mark means the list is to release this row; gentable_release_held passes over marked
  // ones.
  list->marks[list->count] = nullptr;
  ++list->count;
  return true;
}

Status make_row(Object* self, GenTableData* t, int32_t count, AttributeItem* items) {
  // The caller's own items follow last through gen_continue. The column count is the one known
  // now; row starts send it again because cells can add columns.
  AttributeItem made[8] = {item_ptr(attr::page_globals, t->globals),
                           item_obj(attr::document, t->document),
                           item_i64(attr::section_flags, t->section_flags),
                           item_i32(attr::span_columns, t->widths.column_count),
                           item_ptr(attr::layout_grid, t->widths.m.layout_grid),
                           item_i32(attr::layout_table, t->widths.layout_table),
                           item_ptr(attr::pool, self->pool),
                           gen_continue(count, items)};
  Object* row = nullptr;
  // The row class is looked up in the package of the table's actual class, so a derived table gets
  // the row of its own package. The table's row pointer changes only on success.
  const Status s = host_new_inst(self->cls->layout->package, "trow", &row, nullptr, 8, made);
  if (failed(s)) return s;
  t->row = row;
  return 0;
}

// The column number `n`, adding columns up to it.
ColumnSpec* column_at(Object* self, GenTableData* t, ColumnSpec* from, int32_t n) {
  // With two columns and n = 5, columns 3, 4 and 5 are created on the way. The walk goes forward
  // only, so a start already at or past n is returned unchanged. Null means lack of memory or a
  // null start.
  ColumnSpec* c = from;
  while (c && c->number < n) {
    if (!c->next_in_list && !gentable_add_column(self, t)) return nullptr;
    c = c->next_in_list;
  }
  return c;
}

ColumnSpec* next_column(Object* self, GenTableData* t, ColumnSpec* c) {
  // A null column asks for the first one, which is created if the table has none. Null as the
  // result means lack of memory.
  if (!c) return t->widths.m.columns ? t->widths.m.columns : gentable_add_column(self, t);
  if (!c->next_in_list && !gentable_add_column(self, t)) return nullptr;
  return c->next_in_list;
}

// A cell of three rows sets both values to 3. The next row start lowers pending_rows to 2 and the
// one after to 1, both covered; then it reaches 0 and the column is free. In the row where the
// cell starts the two are equal, so the column does not count as covered.
bool covered(const ColumnSpec* c) { return c->pending_rows != 0 && c->pending_rows < c->row_span; }

// Holding the object already held changes no count: a column's cells
// nearly always come in the environment of the cell above.
void hold(Object** field, Object* value) {
  if (value == *field) return;
  // The new object is bound before the old one is released, in case the old one held the last
  // reference to it. A null value simply empties the field.
  if (value) send(value, sel::bind);
  if (*field) send(*field, sel::release);
  *field = value;
}

// The first failing release is kept.
void release_into(Object** field, Status* first) {
  // The field is emptied before the send, so a repeated pass finds nothing and cannot release
  // twice.
  Object* o = *field;
  *field = nullptr;
  if (!o) return;
  const Status s = send(o, sel::release);
  if (failed(s) && !failed(*first)) *first = s;
}

// A row answers its largest row span in the cell_start it is sent; one that
// leaves the item as it was is asked.
constexpr int32_t kUnanswered = -1;
int32_t row_largest_span(Object* row, const AttributeItem& answer) {
  return answer.v.i32 != kUnanswered ? answer.v.i32 : read_int(row, attr::largest_row_span, 0);
}

// Such a cell takes no part in placement: the cursor, the column spans and the table's current
// cell stay as they are. The null column and zero spans tell the row so, and the environment sent
// is the table's, not the cell's.
Status cell_without_column(GenTableData* t, Object* self, CellRecord& rec, int32_t count, AttributeItem* items) {
  AttributeItem sent[] = {item_ptr(attr::cell_first_column, nullptr), item_i32(attr::span_columns, 0),
                          item_ptr(attr::first_skipped, nullptr), item_i32(attr::skipped_count, 0),
                          item_ptr(attr::after_span, nullptr), item_i32(attr::span_rows, 0),
                          item_i32(attr::row_edges, 0), item_obj(attr::cell_environment, t->environment),
                          item_i32(attr::table_section, t->section), item_obj(attr::owning_table, self),
                          CellRecord::carrier(), gen_continue(count, items)};
  rec.hand_on(sent);
  return send(t->row, sel::cell_start, std::span(sent));
}
}  // namespace

// ---- sections ----
GENTABLE_EVENT(gentable_head_start) {
  return section_event<ev::head_start>(self, context, selector, count, items, [](GenTableData* t, const auto& in, Quiet& q) {
    // An absent or zero count leaves the stored one unchanged.
    if (in.head_rows.i32(0) != 0) t->section_rows[section::head] = in.head_rows.i32();
    t->section = section::head;
    enter(t, section::head, q);
  });
}

GENTABLE_EVENT(gentable_head_end) {
  return section_event<ev::head_end>(self, context, selector, count, items, [](GenTableData* t, const auto&, Quiet& q) {
    t->section = section::body;
    // That this was the last head row is known only now, so its edge and keep value are set
    // afterwards. The keep value is raised to at least 2001 and a larger one is left alone.
    if (t->previous_row && t->section_rows[section::head] > 0) {
      q(set_edges(t->previous_row, edge::last_row));
      const int32_t keep = read_int(t->previous_row, attr::keep_with, 0);
      if (keep < kLastHeadKeep) q(write_int(t->previous_row, attr::keep_with, kLastHeadKeep));
    }
    leave(t, section::head, q);
  });
}

GENTABLE_EVENT(gentable_body_start) {
  return section_event<ev::body_start>(self, context, selector, count, items, [](GenTableData* t, const auto&, Quiet& q) {
    t->section = section::body;
    enter(t, section::body, q);
  });
}

GENTABLE_EVENT(gentable_body_end) {
  return section_event<ev::body_end>(self, context, selector, count, items, [](GenTableData* t, const auto&, Quiet& q) {
    t->section = section::foot;
    if (t->previous_row && t->section_rows[section::body] > 0) {
      q(set_edges(t->previous_row, edge::last_row));
      // Provisional: if a foot follows after all, gentable_foot_start takes the bottom edge away
      // again.
      if (t->section_rows[section::foot] == 0) q(set_edges(t->previous_row, edge::bottom));
    }
    leave(t, section::body, q);
  });
}

GENTABLE_EVENT(gentable_foot_start) {
  return section_event<ev::foot_start>(self, context, selector, count, items, [](GenTableData* t, const auto& in, Quiet& q) {
    t->foot_value = in.at_end.i32(1);
    t->section = section::foot;
    // The previous row no longer closes the table. It may be a head row when the body was empty, a
    // case the next line records.
    if (t->previous_row) q(set_edges(t->previous_row, edge::bottom, true));
    t->body_empty_at_foot = t->section_rows[section::body] == 0;
    enter(t, section::foot, q);
  });
}

GENTABLE_EVENT(gentable_foot_end) {
  return section_event<ev::foot_end>(self, context, selector, count, items, [](GenTableData* t, const auto&, Quiet& q) {
    t->section = section::body;
    // The last foot row closes both its section and the table.
    if (t->previous_row && t->section_rows[section::foot] > 0)
      q(set_edges(t->previous_row, edge::last_row | edge::bottom));
    leave(t, section::foot, q);
  });
}

// ---- rows ----
GENTABLE_EVENT(gentable_row_start) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  const auto in = ev::read<ev::row_start>(count, items);
  if (failed(in.status)) return in.status;
  int32_t code = 0;
  // The first row of a section gets the first-row edge, and also the top edge if it opens the
  // table: a head row, or a body row with no head above it. A first foot row does not get the top
  // edge here.
  if (t->section_rows[t->section] == 0) {
    const bool top = t->section == section::head ||
                     (t->section == section::body && t->section_rows[section::head] == 0);
    code = top ? edge::first_row | edge::top : edge::first_row;
  }
  // A streamed table makes its row once and reuses it; a collecting one needs a new object for
  // each row, since the lists keep the earlier ones.
  if (!t->row || (t->section_flags & secflag::collecting)) {
    const Status s = make_row(self, t, count, items);
    if (failed(s)) return s;
  }
  ++t->row_number;
  AttributeItem sent[] = {item_obj(attr::table, self),
                          item_obj(attr::cell_environment, t->environment),
                          item_i32(attr::table_section, t->section),
                          item_i32(attr::span_columns, t->widths.column_count),
                          item_i32(attr::row_number, t->row_number),
                          gen_continue(count, items)};
  Status s = send(t->row, sel::row_start, std::span(sent));
  if (!failed(s) && code != 0) s = set_edges(t->row, code);  // no codes: nothing to add
  if (failed(s)) return s;
  // A null cursor without cursor_at_end means the start of the row, so the first cell begins at
  // the first column.
  t->cursor = nullptr;
  t->cursor_at_end = 0;
  t->first_cell = 1;
  // Counts the columns whose span runs on below this row. A three-row cell counts in its second
  // row, where 2 are pending, but not in its third, where 1 is.
  int32_t spanning = 0;
  for (ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) {
    if (c->pending_rows > 0) --c->pending_rows;
    if (c->pending_rows > 1) ++spanning;
  }
  // With a keep of 0 in the row and one span running on, this gives 0 + 1 + 1 = 2, plus the page's
  // own row_keep. Head rows are then raised to at least 1001.
  int32_t keep = read_int(t->row, attr::keep_with, 0) + spanning + 1;
  if (t->globals) keep += t->globals->row_keep;
  if (t->section == section::head) keep = std::max(keep, kHeadKeep);
  s = write_int(t->row, attr::keep_with, keep);
  if (!failed(s)) s = write_int(t->row, attr::layout_x, t->x_offset);
  if (failed(s)) return s;
  const std::string_view rule = in.control_column.text();
  // A single digit from 1 to 9 asks for a rule between two rows, so it is marked on both sides:
  // this row's top and the previous row's bottom. Longer texts and other characters are ignored.
  if (rule.size() == 1 && rule[0] >= '1' && rule[0] <= '9') {
    s = set_edges(t->row, edge::rule_row | edge::top);
    if (!failed(s)) s = set_edges(t->previous_row, edge::rule_row | edge::bottom);
    if (failed(s)) return s;
  }
  for (AttributeItem& it : std::span(items, items ? size_t(count) : 0))  // answered in the caller's own array
    if (it.id == attr::result_object) answer_obj(it, t->row);
  return 0;
}

GENTABLE_EVENT(gentable_row_end) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  if (!t->row) return 0;
  // The test on previous_row limits this to the table's first row, so it has to stand before the
  // assignments below.
  if (t->last_cell && !t->previous_row) {
    const Status s = set_edges(t->last_cell, edge::right);
    if (failed(s)) return s;
  }
  t->row_before = t->previous_row;
  t->previous_row = t->row;
  Status s = wobmth(t->row, nullptr, sel::row_end, count, items);
  if (failed(s)) return s;
  // Counted for streamed rows too, because the edge decisions depend on whether a section has had
  // rows.
  ++t->section_rows[t->section];
  if (!(t->section_flags & secflag::collecting)) return 0;
  RowList& list = t->lists[t->section];
  if (!add_row(t->pool, &list, t->row)) return st::out_of_memory;
  if (t->globals) {
    AttributeItem measure[2] = {item_i32(attr::measure_kind, 0), item_i32(attr::widths_only, 1)};
    s = send(t->row, sel::measure, std::span(measure, 2));
    if (failed(s)) return s;
  }
  const RowList& body = t->lists[section::body];
  // A table is marked single-cell while it consists of one body row with one cell, has no head or
  // foot rows, and its rules word has none of the low four bits set. A second body row or any
  // collected foot row withdraws the mark from that first row.
  if (t->section == section::body && body.count == 1 && t->section_rows[section::head] == 0 &&
      t->section_rows[section::foot] == 0) {
    const AttributeItem* record = t->widths.m.record;
    const int32_t rules = record ? gen_slot_int(record[envslot::rules_word]) : 0;
    AttributeItem cells = item_of(attr::row_cells, 0);
    s = send(body.rows[0], sel::get_attrs, cells);
    if (!failed(s) && !(rules & kRulesBits) && cells.v.counted.len == 1) s = write_int(body.rows[0], attr::single_cell, 1);
  } else if (body.count > 0 && ((t->section == section::body && body.count == 2) || t->section == section::foot)) {
    s = write_int(body.rows[0], attr::single_cell, 0);
  }
  t->row = nullptr;  // the list holds it; the next row_start makes a new one
  return s;
}

// ---- cells ----
GENTABLE_EVENT(gentable_cell_start) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  if (!t->row) return st::bad_item;  // a cell outside a row
  CellRecord local;
  CellRecord& rec = CellRecord::received(local, count, items);
  const ev::cell_start& in = rec.in;
  if (failed(in.status)) return in.status;
  if (in.no_column) return cell_without_column(t, self, rec, count, items);
  int32_t span = in.cell_col_span.i32(1);
  // An explicit column range wins over the span count: first 2 and last 4 give a span of 3.
  if (in.first_span_column && in.last_span_column)
    span = in.last_span_column.i32() - in.first_span_column.i32() + 1;
  const int32_t rows = std::max(1, in.cell_row_span.i32(1));
  // Place: the cursor, past the columns covered from above, or the column asked for.
  ColumnSpec* c = t->cursor_at_end ? gentable_add_column(self, t) : t->cursor ? t->cursor : next_column(self, t, nullptr);
  ColumnSpec* first_skipped = nullptr;
  int32_t skipped = 0;
  // Steps over columns still filled from rows above, adding a column if they run to the end. The
  // first one skipped and their number go to the row with the cell.
  while (c && covered(c)) {
    if (!first_skipped) first_skipped = c;
    ++skipped;
    c = next_column(self, t, c);
  }
  // A requested column can only move the cell forward; a number at or before the current place is
  // ignored.
  if (c && in.first_span_column && in.first_span_column.i32() > c->number)
    c = column_at(self, t, c, in.first_span_column.i32());
  if (!c) return st::out_of_memory;
  // All remaining columns: from column 3 of 5 the span is 3. Other values below 1 become 1 on the
  // next line.
  if (span == kAllColumns) span = std::max(1, t->widths.column_count - c->number + 1);
  span = std::max(span, 1);
  const bool collected = (t->section_flags & secflag::inside) != 0;
  Object* const environment = in.environment.obj();
  // No new cell is made; the held cell above grows by one row. For a one-row cell, row_span goes
  // from 1 to 2 and pending_rows from 0 to 1, so the column now counts as covered. The cursor is
  // not moved, so the next cell of this row skips the column by that test.
  if (in.continue_above.flag() && collected && c->held_cell) {
    Object* above = c->held_cell;
    const int32_t grown = read_int(above, attr::span_rows, 1) + 1;
    ++c->row_span;
    ++c->pending_rows;
    return write_int(above, attr::span_rows, grown);
  }
  int32_t frame = 0;
  c->col_span = span;
  ColumnSpec* last = c;
  // Gives every spanned column the row count and environment and gathers their edge flags for the
  // row. Break levels rise on all columns but the last, since the cell crosses the gaps between
  // them; negative levels stay. Span 3 from column 4 of 5 creates column 6. The walk stops on the
  // last spanned column, not past it.
  for (int32_t k = 0; k < span; ++k) {
    last->pending_rows = last->row_span = rows;
    frame |= last->flags & kFrameBits;
    if (k + 1 < span && last->break_level >= 0) ++last->break_level;
    hold(&last->held_environment, environment);
    if (k + 1 < span) last = next_column(self, t, last);
    if (!last) return st::out_of_memory;
  }
  ColumnSpec* after = last->next_in_list;
  Status s = 0;
  // A cell that spans rows ties this row more closely to the next.
  if (rows > 1) s = write_int(t->row, attr::keep_with, read_int(t->row, attr::keep_with, 0) + 1);
  if (failed(s)) return s;
  // The first two slots are read back by index after the send, so they must keep their places.
  AttributeItem sent[] = {item_obj_out(attr::result_object),
                          item_i32(attr::largest_row_span, kUnanswered),
                          item_ptr(attr::cell_first_column, c),
                          item_i32(attr::span_columns, span),
                          item_ptr(attr::first_skipped, first_skipped),
                          item_i32(attr::skipped_count, skipped),
                          item_ptr(attr::after_span, after),
                          item_i32(attr::span_rows, rows),
                          item_obj(attr::cell_environment, environment),
                          item_i32(attr::table_section, t->section),
                          item_i32(attr::row_edges, frame),
                          item_obj(attr::owning_table, self),
                          CellRecord::carrier(),
                          gen_continue(count, items)};
  const CellOuts outs = rec.outs(count, items);
  // Built from the list of the first call and reused in later ones, so the shape of the list must
  // not vary between calls.
  static const HandOnPlan plan(sent);
  rec.hand_on(sent, plan, 2);
  s = send(t->row, sel::cell_start, std::span(sent));
  if (failed(s)) return s;
  t->cell = sent[0].type == ty::object ? sent[0].v.obj : nullptr;
  // The document keeps the cell it writes into (a destination's cell reads it).
  outs.each([t](AttributeItem& it) {
    if (it.id == attr::result_object) answer_obj(it, t->cell);
  });
  // Kept on the first spanned column, where a continuation in a later row looks for it; the cell
  // held before is released.
  if (collected) hold(&c->held_cell, t->cell);
  // If the row answers 1 and this cell spans 3 rows, 3 is written; a smaller span leaves the row
  // alone.
  if (row_largest_span(t->row, sent[1]) < rows) s = write_int(t->row, attr::largest_row_span, rows);
  t->cursor = after;
  // Tells a cursor past the last column from the null cursor of a fresh row. The next cell then
  // adds a column instead of starting over at the first.
  t->cursor_at_end = after == nullptr;
  t->first_cell = 0;
  return s;
}

GENTABLE_EVENT(gentable_cell_end) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  const auto in = ev::read<ev::cell_end>(count, items);
  if (failed(in.status)) return in.status;
  if (in.no_column) return t->row ? wobmth(t->row, nullptr, sel::cell_end, count, items) : 0;
  if (!t->cell || !t->row) return 0;
  // Remembered for the row end, which gives the first row's last cell its right edge.
  t->last_cell = t->cell;
  const Status s = wobmth(t->row, nullptr, sel::cell_end, count, items);
  // With the cell cleared, a second cell end before the next cell start does nothing.
  if (t->section_flags & secflag::cell_objects) t->cell = nullptr;
  return s;
}

// ---- the end ----
GENTABLE_EVENT(gentable_table_end) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  const auto in = ev::read<ev::table_end>(count, items);
  if (failed(in.status)) return in.status;
  if (t->previous_row) {
    // Takes back the 1 that the row start added towards a following row, as none follows. A row
    // before it with a keep of exactly 1 is raised to 2.
    Status s = write_int(t->previous_row, attr::keep_with, read_int(t->previous_row, attr::keep_with, 1) - 1);
    if (!failed(s) && t->row_before && read_int(t->row_before, attr::keep_with, 0) == 1)
      s = write_int(t->row_before, attr::keep_with, 2);
    if (!failed(s) && t->section_rows[section::foot] == 0) s = set_edges(t->previous_row, edge::bottom);
    if (failed(s)) return s;
  }
  // These two were not counted references, so they are cleared without a release.
  t->previous_row = t->row_before = nullptr;
  const bool nested = t->widths.m.ignores_flanks != 0;
  // With page globals, the rows outlive this event if the caller asks for it, or if the table is
  // nested and the caller does not ask for their release. They are then held until a later
  // release, at the latest when the table is deleted.
  if (t->globals && (in.rows_stay.flag() || (nested && !in.release_nested.flag()))) return 0;
  if (t->globals && !nested) {
    MinipageRecord* m = current_minipage(t->globals);
    Status first = 0;
    for (int32_t k = 0; k < kFlankSlots; ++k) release_into(&m->attached[k], &first);
    if (failed(first)) return first;
  }
  return gentable_release_held(t);
}

// Can run at the table end and again at deletion: counts go to 0 and fields to null, so the second
// run finds nothing left. A failing release does not stop the others, and the first failure is
// returned. The arrays and column records remain, as the pool owns them.
Status gentable_release_held(GenTableData* t) {
  Status first = 0;
  for (RowList& list : t->lists) {
    for (int32_t k = 0; k < list.count; ++k)
      if (!list.marks[k]) release_into(&list.rows[k], &first);
    list.count = 0;
  }
  // Holds the one row of a streamed table. A collected row has already moved to its list, and this
  // field was cleared then, so it is not released twice.
  release_into(&t->row, &first);
  t->cell = t->last_cell = nullptr;
  for (ColumnSpec* c = t->widths.m.columns; c; c = c->next_in_list) {
    release_into(&c->held_environment, &first);
    release_into(&c->held_cell, &first);
  }
  return first;
}

void gentable_section_data(GenTableData* t) {
  // Copies each list's pointer and count as they stand now. Rows added later do not show, and a
  // list that has grown has moved, so this is called afresh before each measuring.
  for (int32_t k = 0; k < 3; ++k) t->widths.m.sections[k] = TableRows{t->lists[k].rows, t->lists[k].count};
}
