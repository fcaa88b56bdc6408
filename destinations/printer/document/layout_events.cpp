// PRINTER.DOCUMENT's layouts (layout_events.h).
#include "destinations/printer/document/layout_events.h"

#include <algorithm>

#include "destinations/generic/engine/line_engine.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"

#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/placement.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/tables/region_cell.h"
#include "destinations/printer/tables/tcell.h"

#define METHOD(name) \
  Status name(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*)

namespace {
// The cell the generic layout opened for its region: a printer cell of a layout table.
bool region_candidate(Object* cell) {
  if (!pso_is_cell(cell)) return false;
  const GenCellData* c = gencell_data(cell);
  return c->layout_table != 0 && c->layout_grid != nullptr;
}

void forget_region(PsoDocData* d, int32_t depth) {
  Object*& cell = d->region_cells[depth];
  if (cell) send(cell, sel::release);
  cell = nullptr;
  d->region_tables[depth] = nullptr;
}

// The layout active flag: set while any open layout has a region cell.
void settle_active(PsoDocData* d) {
  d->layout_active = 0;
  for (int32_t k = 1; k <= d->layout_depth; ++k)
    if (d->region_cells[k]) d->layout_active = 1;
}

// After the generic layout opened a region, its cell (when it made one) takes what is placed.
void take_region(PsoDocData* d) {
  if (d->layout_depth <= 0) return;
  forget_region(d, d->layout_depth);
  if (region_candidate(d->cell)) {
    send(d->cell, sel::bind);
    pso_region_mark(d->cell);
    d->region_cells[d->layout_depth] = d->cell;
    d->region_tables[d->layout_depth] = d->table;
    // What goes into the region is laid out for its width; the layout gives
    // the page's width back at the next region or at its end.
    if (d->globals) {
      MinipageRecord* m = current_minipage(d->globals);
      m->width = std::min(m->width, pso_region_width(d->cell, m->width));
    }
  }
  settle_active(d);
}

// A layout begins on a line of its own below what stands before it.
Status before_layout(Object* self, PsoDocData* d) {
  Status s = send(self, sel::vspace);
  if (!failed(s)) s = pso_ensure_page(self);
  if (failed(s) || !d->globals) return s;
  const PsoLevel& l = d->levels[d->globals->minipage_depth];
  s = l.page_begun ? pso_request_page(self) : send(self, sel::flush);
  return failed(s) ? s : pso_place(self, nullptr, 0);
}
}  // namespace

METHOD(psodoc_layout_start) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // A layout suspended for a page goes on where it was: no line before it.
  const bool resume = gen_int_of(count, items, attr::resume_layout, 0) != 0;
  Status s = resume ? 0 : before_layout(self, d);
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return gen_frame(&d->failed, s);
  if (d->layout_depth < kPsoLayoutLevels) ++d->layout_depth;
  d->region_cells[d->layout_depth] = nullptr;
  d->region_tables[d->layout_depth] = nullptr;
  if (resume) take_region(d);  // the resumed layout reopened its region
  return 0;
}

METHOD(psodoc_region) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // A page asked for while the open region holds nothing yet is that region.
  Object* open = pso_open_region(self);
  if (gen_int_of(count, items, attr::break_request, 0) != 0 && open && pso_region_count(open) == 0) return 0;
  Status s = pso_place(self, nullptr, 0);  // what waits goes where it was meant to
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return gen_frame(&d->failed, s);
  take_region(d);
  return 0;
}

METHOD(psodoc_layout_end) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (d->layout_depth > 0) {
    // The layout table that the parent ends is placed on the page, not in its own region.
    Status s = pso_place(self, nullptr, 0);
    forget_region(d, d->layout_depth);
    if (failed(s)) return gen_frame(&d->failed, s);
  }
  Status s = wobmth(self, context->parent, selector, count, items);
  if (d->layout_depth > 0) --d->layout_depth;
  settle_active(d);
  const bool suspend = gen_int_of(count, items, attr::suspend_layout, 0) != 0;
  if (!failed(s) && d->layout_depth == 0 && !suspend) s = send(self, sel::flush);
  if (!failed(s) && d->layout_depth == 0 && d->end_run_held) {
    d->end_run_held = 0;
    s = send(self, sel::end_run);
  }
  return gen_frame(&d->failed, s);
}

METHOD(psodoc_end_run) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (d->layout_depth == 0) return wobmth(self, context->parent, selector, count, items);
  d->end_run_held = 1;
  return gen_frame(&d->failed, send(self, sel::flush));
}

Object* pso_open_region(Object* doc) {
  const PsoDocData* d = pso_doc(doc);
  return d->layout_depth > 0 ? d->region_cells[d->layout_depth] : nullptr;
}

bool pso_table_in_region(Object* doc) {
  const PsoDocData* d = pso_doc(doc);
  return pso_open_region(doc) && d->table && d->table == d->region_tables[d->layout_depth];
}

void pso_layout_release(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  for (int32_t k = 0; k <= kPsoLayoutLevels; ++k) forget_region(d, k);
  d->layout_depth = 0;
  d->layout_active = 0;
}
