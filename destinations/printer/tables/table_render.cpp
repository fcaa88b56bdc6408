// PRINTER.TABLE's render (table.h): what one page holds of the table, drawn
// in the document's two render passes. Both passes draw the same rows from
// the same state; the second keeps where the next page goes on.
#include <algorithm>

#include "destinations/generic/engine/line_engine.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/document/placement.h"
#include "destinations/printer/tables/table.h"

namespace {
// Where the next page goes on, as a page begins it.
struct Resume {
  int32_t panel, chunk_start, chunk_rows, starved;
};

struct Page {
  Object* self;
  GenTableData* t;
  PsoTableData* p;
  PageGlobals* g;
  int32_t x;
  int32_t y;        // where the next row goes
  int32_t bottom;   // the lowest a row may reach
  int32_t panels;
  int32_t line;
};

// One row at y: every cell of it in the columns of the current panel, as
// tall as the row.
Status draw_row(Page& pg, Object* row) {
  GenRowData* r = genrow_data(row);
  const int32_t height = r->measured[2] + r->measured[3];
  for (int32_t k = 0; k < r->cell_count; ++k) {
    Object* cell = r->cells[k];
    // The cell's reference line is its top part, as the row placed it.
    AttributeItem at[3] = {item_i32(attr::layout_x, 0), item_i32(attr::layout_y, gencell_data(cell)->box.w[lbox::ascent]),
                           item_i32(attr::resume_pending, 0)};
    Status s = send(cell, sel::set_attrs, std::span(at, 3));
    if (failed(s)) return s;
    AttributeItem sent[5] = {item_i32(attr::layout_x, pg.x), item_i32(attr::layout_y, pg.y),
                             item_i32(attr::render_height, height), item_i32(attr::table_section, r->section),
                             item_i32(attr::cell_row_number, r->row_number)};
    s = send(cell, sel::render, std::span(sent, 5));
    if (failed(s)) return s;
  }
  pg.y += height;
  return 0;
}

Status draw_rows(Page& pg, int32_t section, int32_t first, int32_t count) {
  const RowList& list = pg.t->lists[section];
  const int32_t end = std::min(list.count, first + count);
  for (int32_t k = std::max(0, first); k < end; ++k)
    if (Object* row = list.rows[k]) {
      const Status s = draw_row(pg, row);
      if (failed(s)) return s;
    }
  return 0;
}

int32_t body_count(const Page& pg) { return pg.t->lists[section::body].count; }

// The body rows from `first` that fit below y with the head and the foot.
int32_t rows_that_fit(const Page& pg, int32_t first) {
  const int32_t c = body_count(pg);
  int64_t room = static_cast<int64_t>(pg.bottom) - pg.y - pso_rows_height(pg.t, section::head, 0, INT32_MAX) -
                 pso_rows_height(pg.t, section::foot, 0, INT32_MAX);
  int32_t n = 0;
  for (int32_t k = first; k < c; ++k) {
    room -= pso_rows_height(pg.t, section::body, k, 1);
    if (room < 0) break;
    ++n;
  }
  return n;
}

void select_panel(Page& pg, int32_t panel) {
  if (pg.panels > 1) set_panel(pg.g, &pg.t->widths.m, panel, 0, nullptr);
}

Status draw_whole(Page& pg, int32_t panel) {
  select_panel(pg, panel);
  Status s = 0;
  for (int32_t section = section::head; section <= section::foot && !failed(s); ++section)
    s = draw_rows(pg, section, 0, INT32_MAX);
  return s;
}

// Every panel, one below the other.
Status draw_stacked(Page& pg) {
  Status s = 0;
  for (int32_t k = 0; k < pg.panels && !failed(s); ++k) {
    if (k > 0) pg.y += pg.line;
    s = draw_whole(pg, k);
  }
  return s;
}

// One panel of a chunk of body rows, between the head and the foot; the
// chunk is chosen on the first panel. `r` becomes where the next page goes on.
Status draw_chunk(Page& pg, Resume& r, bool* more) {
  const int32_t c = body_count(pg);
  select_panel(pg, r.panel);
  if (r.chunk_rows == 0) {
    int32_t n = rows_that_fit(pg, r.chunk_start);
    // A row taller than a page goes on a page of its own, cut at its bottom.
    if (n == 0 && (r.starved || c == 0)) n = std::min(1, c - r.chunk_start);
    // The last chunk is not a single row when the one before can spare one.
    if (r.chunk_start + n == c - 1 && n > 2) --n;
    if (n == 0 && c > 0) {
      r.starved = 1;
      *more = true;
      return 0;
    }
    r.chunk_rows = n;
  }
  r.starved = 0;
  Status s = draw_rows(pg, section::head, 0, INT32_MAX);
  if (!failed(s)) s = draw_rows(pg, section::body, r.chunk_start, r.chunk_rows);
  if (!failed(s)) s = draw_rows(pg, section::foot, 0, INT32_MAX);
  if (++r.panel >= pg.panels) {
    r.panel = 0;
    r.chunk_start += r.chunk_rows;
    r.chunk_rows = 0;
  }
  *more = r.chunk_start < c || r.panel != 0;
  return s;
}
}  // namespace

Status psotbl_render(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  GenTableData* t = gentable_data(self);
  PsoTableData* p = pso_table(self);
  if (!p->laid_out || !t->globals || !t->document) return 0;
  PageGlobals* g = t->globals;
  PsoDocData* d = pso_doc(t->document);
  const int32_t pass = d->render_pass ? d->render_pass : 2;
  const MinipageRecord& m = *current_minipage(g);
  Page pg{self, t, p, g, t->x_offset, t->layout_y, pso_usable_bottom(d->levels[g->minipage_depth], m),
          std::max(1, t->widths.m.panel_count), pso_line_height(t->document)};
  const int32_t first_y = pg.y;
  Resume r{p->panel, p->chunk_start, p->chunk_rows, p->starved};
  const bool begun = r.panel != 0 || r.chunk_start != 0 || r.chunk_rows != 0;
  // Panels that all fit on what is left of this page stand one below the other.
  const bool stacked = p->stacked || (!begun && pg.panels > 1 && pg.y + p->height <= pg.bottom);
  bool more = false;
  const Status s = stacked ? draw_stacked(pg) : draw_chunk(pg, r, &more);
  if (pg.panels > 1) set_panel(g, &t->widths.m, -1, panelflag::all, nullptr);
  if (failed(s) || pass != 2) return s;
  p->stacked = stacked;
  p->panel = r.panel;
  p->chunk_start = r.chunk_start;
  p->chunk_rows = r.chunk_rows;
  p->starved = r.starved;
  p->resume = more ? 1 : 0;
  p->drawn_bottom = std::max(first_y, pg.y);
  return s;
}
