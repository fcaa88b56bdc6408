// PRINTER.ROW: the row of the printer table (requested as "trow"). It adds to
// the generic row the merging of a spanning cell into the row that a report
// view asks for (`modify_row`): the cells the span covers leave the row and
// the spanning cell joins it at the end; the row that owns the span lists
// keeps both sides, so that its do_mods can undo the merge or make it again.
#include <algorithm>
#include <vector>

#include "destinations/generic/include/gendoc/event_views.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/printer/classes.h"
#include "host/core/assert.h"

namespace {
int32_t g_offset = -1;
constexpr int32_t kEdgeBits = 0x1F000000;
constexpr int32_t kSuppressedEdge = 0x10000000;

// The columns a cell covers, from 1; a cell without columns covers none.
struct Columns {
  int32_t first, last;
};
Columns columns_of(Object* cell) {
  const GenCellData* c = gencell_data(cell);
  if (!c->first_column) return {0, -1};
  return {c->first_column->number, c->first_column->number + std::max(1, c->span) - 1};
}

void clear_height(Object* cell) {
  LineBox& b = gencell_data(cell)->box;
  b.w[lbox::ascent] = b.w[lbox::depth] = 0;
}

Status set_edges(Object* cell, int32_t bits, bool clear) {
  return send(cell, sel::set_edges, item_i32(0, bits), item_i32(attr::edge_value, clear ? 1 : 0));
}

// The row takes the cell at its end (a reference of its own unless it holds one).
Status append(Object* self, GenRowData* r, Object* cell, bool held) {
  Status s = genrow_room_for_cell(self);
  if (failed(s)) return s;
  YOL_ASSERT(r->cell_count < r->cell_capacity);  // room was made
  s = held ? 0 : send(cell, sel::bind);
  if (!failed(s)) r->cells[r->cell_count++] = cell;
  return s;
}

// Where a merge is written down so that it can be made again or undone:
// the row that owns the span lists (item 2587) keeps the cells that left in
// its first list and the spanning cell in its second, and sends its do_mods
// to the row it names as its modifier (this one, unless it names another).
// A merge made from those lists (item 2553) writes nothing down again.
Status anchor(Object* self, Object* owner) {
  AttributeItem modifier = item_obj(attr::row_modifier, nullptr);
  Status s = send(owner, sel::get_attrs, modifier);
  if (!failed(s) && !(modifier.type == ty::object && modifier.v.obj))
    s = send(owner, sel::set_attrs, item_obj(attr::row_modifier, self));
  return s;
}

Status write_down(Object* owner, int16_t list, Object* cell) {
  return owner ? send(owner, sel::set_attrs, item_obj(list, cell)) : 0;
}

// The cells the span covers leave the row; cells after it are told their
// panel position (item 2555: nonzero, they are not drawn on this one). The
// cells that leave are let go only once the walk over the row's list is over,
// so that none is reached after it has gone.
Status row_modify_row(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  GenRowData* r = genrow_data(self);
  const auto in = ev::read<ev::modify_row>(count, items);
  r->measured = {0, 0, 0, 0};
  if (failed(in.status)) return in.status;
  Object* span = in.modification.obj();
  if (!span || span == self) return st::bad_item;
  Object* owner = in.from_row_mods.flag() ? nullptr : in.modified_row.obj();
  if (owner) {
    const Status s = anchor(self, owner);
    if (failed(s)) return s;
  }
  const Columns covered = columns_of(span);
  const int32_t position = in.first_mods.i32();
  std::vector<Object*> leaving;
  int32_t kept = 0;
  bool held = false;
  Status s = 0;
  for (int32_t k = 0; k < r->cell_count && !failed(s); ++k) {
    Object* cell = r->cells[k];
    const Columns at = columns_of(cell);
    if (cell == span) {
      held = true;
      continue;
    }
    if (at.first <= covered.last && at.last >= covered.first) {
      s = write_down(owner, attr::row_mods_set, cell);
      if (!failed(s)) s = set_edges(cell, kEdgeBits, true);
      clear_height(cell);
      leaving.push_back(cell);
      continue;
    }
    if (at.first > covered.last && position != 0) {
      clear_height(cell);
      s = set_edges(cell, kSuppressedEdge, true);
    }
    r->cells[kept++] = cell;
  }
  for (int32_t k = kept; k < r->cell_count; ++k) r->cells[k] = nullptr;
  r->cell_count = kept;
  for (Object* cell : leaving) send(cell, sel::release);
  if (!failed(s) && !held) s = write_down(owner, attr::row_mods_clear, span);
  if (failed(s)) return s;
  return append(self, r, span, held);
}

constexpr Method kMethods[] = {{sel::modify_row, row_modify_row, Bind::instance}};
}  // namespace

Status psotrow(ClassRequest* request) {
  return printer_level_class(request, "ROW", "TROW", 0, kMethods, {}, &g_offset);
}
