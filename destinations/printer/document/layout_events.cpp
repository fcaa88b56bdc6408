// PRINTER.DOCUMENT's layouts (layout_events.h).
#include "destinations/printer/document/layout_events.h"

#include <algorithm>

#include "destinations/generic/include/engine/gen_objs.h"
#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"

#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/graph_files.h"
#include "destinations/printer/document/text_events.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/pages/region_layout.h"
#include "destinations/printer/tables/region_cell.h"
#include "destinations/printer/tables/tcell.h"
#include "host/core/assert.h"
#include "host/core/pools.h"

namespace {
// The cell the generic layout opened for its region: a printer cell of a layout table.
bool region_candidate(Object* cell) {
  if (!pso_is_cell(cell)) return false;
  const GenCellData* c = gencell_data(cell);
  return c->layout_table != 0 && c->layout_grid != nullptr;
}

// Every region cell a layout opened, in order (bound while listed).
Status list_cell(Object* doc, PsoDocData* d, Object* cell) {
  YOL_ASSERT(d->layout_depth >= 0 && d->layout_depth <= kPsoLayoutLevels);  // layout_start stops at the last
  GenObjects*& list = d->layout_cells[d->layout_depth];
  if (!list) {
    list = static_cast<GenObjects*>(pool_alloc(doc->pool, sizeof(GenObjects)));
    if (!list) return st::out_of_memory;
    init_gen_objs(list, 8, doc->pool);
  }
  if (add_gen_obj(list, cell) == 0) return st::out_of_memory;
  send(cell, sel::bind);
  return 0;
}

void drop_cells(Object* doc, PsoDocData* d, int32_t depth) {
  GenObjects*& list = d->layout_cells[depth];
  if (!list) return;
  for (int32_t k = 0; k < list->count; ++k) send(list->items[k], sel::release);
  term_gen_objs(list);
  pool_free(doc->pool, list);
  list = nullptr;
}

// A region taller than the page's body cannot stand beside the others on one
// page: then what every region of the layout holds is taken out of the
// regions, in order, and placed in the page flow after the layout, which
// continues it over the pages it needs. Nothing is drawn below the page.
Status unfold_if_too_tall(Object* doc, PsoDocData* d, GenObjects* out) {
  YOL_ASSERT(d->layout_depth >= 0 && d->layout_depth <= kPsoLayoutLevels);
  GenObjects* cells = d->layout_cells[d->layout_depth];
  if (!cells || !d->globals) return 0;
  const int32_t body = d->globals->minipages[0].height;
  bool too_tall = false;
  for (int32_t k = 0; k < cells->count && !too_tall; ++k) {
    int32_t width = 0, height = 0;
    const Status s = pso_region_measure(cells->items[k], &width, &height);
    if (failed(s)) return s;
    too_tall = height > body;
  }
  if (!too_tall) return 0;
  (void)doc;
  for (int32_t k = 0; k < cells->count; ++k) {
    const Status s = pso_region_take(cells->items[k], out);
    if (failed(s)) return s;
  }
  return 0;
}

Status place_unfolded(Object* doc, GenObjects* out) {
  Status s = 0;
  int32_t k = 0;
  for (; k < out->count && !failed(s); ++k) s = pso_place(doc, out->items[k], 0);
  for (; k < out->count; ++k) send(out->items[k], sel::release);  // not placed after a failure
  out->count = 0;
  return s;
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
Status take_region(Object* doc, PsoDocData* d) {
  if (d->layout_depth <= 0) return 0;
  forget_region(d, d->layout_depth);
  if (region_candidate(d->cell)) {
    const Status s = list_cell(doc, d, d->cell);
    if (failed(s)) return s;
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
  return 0;
}

// A layout begins on a line of its own below what stands before it.
Status before_layout(Object* self, PsoDocData* d) {
  Status s = send(self, sel::vspace);
  if (!failed(s)) s = pso_ensure_page(self);
  if (failed(s) || !d->globals) return s;
  const PsoLevel& l = pso_level(d);
  s = l.page_begun ? pso_request_page(self) : send(self, sel::flush);
  return failed(s) ? s : pso_place(self, nullptr, 0);
}
}  // namespace

YOL_METHOD(psodoc_layout_start) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // A layout suspended for a page goes on where it was: no line before it.
  const bool resume = gen_int_of(count, items, attr::resume_layout, 0) != 0;
  Status s = resume ? 0 : before_layout(self, d);
  // A layout without rows or columns places its regions on areas of their own.
  d->layout_marker = -1;
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return gen_frame(&d->failed, s);
  if (d->layout_depth < kPsoLayoutLevels) ++d->layout_depth;
  d->region_cells[d->layout_depth] = nullptr;
  d->region_tables[d->layout_depth] = nullptr;
  if (!resume) d->region_boxes[d->layout_depth] = PsoRegionBox{};
  if (pso_is_region_layout(self)) return gen_frame(&d->failed, pso_region_layout_start(self));
  // The resumed layout reopened its region.
  return resume ? gen_frame(&d->failed, take_region(self, d)) : 0;
}

YOL_METHOD(psodoc_region) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // A page asked for while the open region holds nothing yet is that region;
  // the regions of a region layout are placed by the user, not by pages.
  Object* open = pso_open_region(self);
  const bool asked = gen_int_of(count, items, attr::break_request, 0) != 0;
  if (asked && ((open && pso_region_count(open) == 0) || pso_in_region_layout(self))) return 0;
  if (pso_in_region_layout(self)) {
    Status s = pso_region_layout_leave(self);
    if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
    if (!failed(s)) s = pso_region_layout_enter(self);
    return gen_frame(&d->failed, s);
  }
  Status s = pso_place(self, nullptr, 0);  // what waits goes where it was meant to
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (failed(s)) return gen_frame(&d->failed, s);
  return gen_frame(&d->failed, take_region(self, d));
}

YOL_METHOD(psodoc_layout_end) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  GenObjects unfolded{};
  init_gen_objs(&unfolded, 0, self->pool);
  const bool suspend = gen_int_of(count, items, attr::suspend_layout, 0) != 0;
  Status s = pso_region_layout_end(self, suspend);
  if (d->layout_depth > 0) {
    // The layout table that the parent ends is placed on the page, not in its own region.
    if (!failed(s)) s = pso_place(self, nullptr, 0);
    forget_region(d, d->layout_depth);
    if (!failed(s)) s = unfold_if_too_tall(self, d, &unfolded);
    drop_cells(self, d, d->layout_depth);
  }
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (d->layout_depth > 0) --d->layout_depth;
  settle_active(d);
  const Status placed = place_unfolded(self, &unfolded);
  term_gen_objs(&unfolded);
  if (!failed(s)) s = placed;
  if (!failed(s) && d->layout_depth == 0 && !suspend) s = send(self, sel::flush);
  // The graphs of the layouts were written to picture files under temporary
  // filerefs: once the last layout is drawn their names are free again.
  if (!failed(s) && d->layout_depth == 0 && !suspend && !d->page_of_active) pso_release_image_filerefs(self);
  if (!failed(s) && d->layout_depth == 0 && d->end_run_held) {
    d->end_run_held = 0;
    s = send(self, sel::end_run);
  }
  return gen_frame(&d->failed, s);
}

YOL_METHOD(psodoc_end_run) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  if (d->layout_depth == 0) return wobmth(self, context->parent, selector, count, items);
  d->end_run_held = 1;
  return gen_frame(&d->failed, send(self, sel::flush));
}

void pso_layout_release(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  for (int32_t k = 0; k <= kPsoLayoutLevels; ++k) forget_region(d, k), drop_cells(doc, d, k);
  d->layout_depth = 0;
  d->layout_active = 0;
}
