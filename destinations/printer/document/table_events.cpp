// PRINTER.DOCUMENT's table events (table_events.h).
#include "destinations/printer/document/table_events.h"

#include "destinations/generic/include/gendoc/event_method.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/layout_events.h"
#include "destinations/printer/pages/columns.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/pages/region_layout.h"
#include "destinations/printer/tables/table.h"
#include "destinations/printer/tables/table_captions.h"

// The first page is begun before the table is built, so that its columns are
// laid out for the page's body.
YOL_METHOD(psodoc_table_start) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  Status s = d->globals && !d->initialised ? pso_request_page(self) : 0;
  // A table directly in a layout region is an object of the region: laid
  // out for the region's width and placed into it, not kept as the layout
  // table's nested table.
  const bool in_region = pso_table_in_region(self);
  if (!failed(s)) s = wobmth(self, context->parent, selector, count, items);
  if (!failed(s) && in_region && pso_is_table(d->table)) {
    gentable_data(d->table)->widths.m.ignores_flanks = 0;
    pso_table(d->table)->in_region = 1;
  }
  return gen_frame(&d->failed, s);
}

YOL_METHOD(psodoc_table_end) {
  TraceGuard trace(self, context, selector);
  PsoDocData* d = pso_doc(self);
  if (pso_failed(d)) return st::reported;
  // The generic document lets go of the table it ends: an outer table is
  // kept for the placement, which takes this reference.
  const bool own = pso_is_table(d->table) && (d->table_depth == 0 || pso_table(d->table)->in_region);
  Object* table = own ? d->table : nullptr;
  if (table) send(table, sel::bind);
  Status s = wobmth(self, context->parent, selector, count, items);
  if (table) {
    const bool placed = !failed(s) && d->globals && pso_table(table)->laid_out;
    if (placed) s = pso_table_open_columns(table);
    if (placed && !failed(s)) s = pso_captions_before_table(self);
    if (placed && !failed(s)) s = pso_place(self, table, 0);
    else send(table, sel::release);
    // A table in text columns ends them: what follows goes below the lowest.
    if (pso_in_table_column(self)) {
      const Status closed = pso_close_table_columns(self);
      if (!failed(s)) s = closed;
    }
    if (placed && !failed(s)) s = pso_captions_after_table(self);
  }
  return gen_frame(&d->failed, s);
}
