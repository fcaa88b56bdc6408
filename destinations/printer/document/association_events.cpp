// PRINTER.DOCUMENT's associations (association_events.h).
#include "destinations/printer/document/association_events.h"

#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/pages/region_layout.h"
#include "destinations/printer/tables/region_cell.h"
#include "destinations/printer/tables/tcell.h"

namespace {
// Collects an association in the single cell of a framing table by swapping the table and cell
// recorded for the region's depth. The start saves the region's entries and puts the frame's in
// their place; the end puts them back and closes the table. The document data has room for one
// frame, and a non-null frame_cell marks it as open.
constexpr char kContainerStyle[] = "layoutContainer";
constexpr int32_t kContainerSpacing = 15;

// The framing table and its one cell; the cell stands in for the region while
// the association is open.
Status open_frame(Object* self, PsoDocData* d, int32_t depth) {
  Status s = send(self, sel::table_start, item_text(attr::style, kContainerStyle), item_i32(attr::repeat_columns, 0),
                  item_i32(attr::layout_table, 1), item_i32(attr::border_width, 0),
                  item_i32(attr::border_spacing, kContainerSpacing));
  Object* table = d->table;
  if (!failed(s)) s = send(self, sel::row_start);
  if (!failed(s)) s = send(self, sel::cell_start);
  if (failed(s)) return s;
  // The cell is about to be used as a region, so anything else in d->cell is refused before the
  // region entries change.
  if (!pso_is_cell(d->cell)) return st::bad_item;
  Object* cell = d->cell;
  // Holds the cell while the frame is open; close_frame or pso_association_release gives it up.
  send(cell, sel::bind);
  pso_region_mark(cell);
  d->frame_depth = depth;
  d->frame_cell = cell;
  d->frame_saved_cell = d->region_cells[depth];
  d->frame_saved_table = d->region_tables[depth];
  d->region_cells[depth] = cell;
  d->region_tables[depth] = table;
  return 0;
}

// The region is the region again; the framing table ends and is placed into it.
Status close_frame(Object* self, PsoDocData* d) {
  // The region's entries must be back before table_end, or the framing table would be placed into
  // its own cell. The cell is released last, even when one of the ends fails.
  const int32_t depth = d->frame_depth;
  d->region_cells[depth] = d->frame_saved_cell;
  d->region_tables[depth] = d->frame_saved_table;
  Object* cell = d->frame_cell;
  d->frame_cell = d->frame_saved_cell = d->frame_saved_table = nullptr;
  Status s = send(self, sel::cell_end);
  if (!failed(s)) s = send(self, sel::row_end);
  if (!failed(s)) s = send(self, sel::table_end);
  send(cell, sel::release);
  return s;
}
}  // namespace

YOL_METHOD(psodoc_association_start) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  Status s = 0;
  const int32_t depth = pso_open_region_depth(self);
  // An association inside an open frame gets no frame of its own, and its end is where the frame
  // closes.
  if (d->layout_active && depth > 0 && !d->frame_cell) {
    s = pso_place(self, nullptr, 0);  // what waits goes where it was meant to
    if (!failed(s)) s = open_frame(self, d, depth);
  }
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  return gen_frame(&d->failed, s);
}

YOL_METHOD(psodoc_association_end) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  Status s = wobmth(self, context->parent, selector, count, items);
  if (d->frame_cell) {
    // What still waits is placed while the frame's cell stands in for the region. The frame is
    // closed even after a failure, and the earliest error is the one reported.
    const Status placed = pso_place(self, nullptr, 0);
    const Status closed = close_frame(self, d);
    if (!failed(s)) s = failed(placed) ? placed : closed;
  }
  return gen_frame(&d->failed, s);
}

// Restores the region and drops the hold without ending cell, row or table, so nothing is placed.
void pso_association_release(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!d->frame_cell) return;
  d->region_cells[d->frame_depth] = d->frame_saved_cell;
  d->region_tables[d->frame_depth] = d->frame_saved_table;
  send(d->frame_cell, sel::release);
  d->frame_cell = d->frame_saved_cell = d->frame_saved_table = nullptr;
}
