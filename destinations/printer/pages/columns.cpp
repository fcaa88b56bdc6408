// The text columns of the printer's pages (columns.h).
#include "destinations/printer/pages/columns.h"

#include <algorithm>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/engine/minipages.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/printer/pages/doc_data.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/page_rules.h"
#include "destinations/printer/pages/placement.h"

namespace {
// Opens a region `width` wide below the current one's cursor, its carried
// space (at least `least_lines` lines) before it, down to its usable bottom;
// *made is the new level.
Status push_region(Object* doc, PsoDocData* d, double least_lines, int32_t width, PsoLevel** made) {
  // The page number and date waiting for a first object stand above the columns.
  const Status marked = pso_hooks(d).marks_own_line(doc);
  if (failed(marked)) return marked;
  PageGlobals* g = d->globals;
  PsoLevel& page = pso_level(d);
  const MinipageRecord& m = *current_minipage(g);
  const double lines = std::max(page.carried_space, least_lines);
  const int32_t top = page.cursor + static_cast<int32_t>(lines * pso_line_height(doc));
  const int32_t height = std::max(1, pso_usable_bottom(page, m) - pso_footnote_reserve(doc) - top);
  page.carried_space = 0.0;
  page.carried_kind = 0;
  Status s = push_minipage(g, doc, 0, kMinipageParent, top, std::max(1, width), height, nullptr);
  if (failed(s)) return s;
  *made = &pso_clear_pushed_level(doc, top, height);
  return 0;
}

// Opens a column of the page's text columns.
Status push_column(Object* doc, PsoDocData* d, double least_lines) {
  const int32_t width = pso_column_width(current_minipage(d->globals)->width, d->column_gap, d->columns_in_effect);
  PsoLevel* column = nullptr;
  const Status s = push_region(doc, d, least_lines, width, &column);
  if (!failed(s)) column->column = 1;
  return s;
}

// Opens a text column of a table, a line below what stands above it.
Status push_table_column(Object* doc, PsoDocData* d, int32_t width) {
  PsoLevel* column = nullptr;
  const Status s = push_region(doc, d, 1.0, width, &column);
  if (!failed(s)) column->table_column = 1;
  return s;
}

// The lowest the current column reached, from the page's top.
void note_lowest(PsoDocData* d) {
  PageGlobals* g = d->globals;
  const int32_t depth = g->minipage_depth;
  PsoLevel& column = d->levels[depth];
  const int32_t top = g->minipages[depth].top - g->minipages[depth - 1].top;
  column.lowest = std::max(column.lowest, top + column.cursor);
}

// Leaves the column level for the page, whose cursor goes below the lowest
// column.
Status leave_columns(Object* doc, PsoDocData* d) {
  PageGlobals* g = d->globals;
  note_lowest(d);
  const int32_t lowest = pso_level(d).lowest;
  const Status s = pop_minipage(g, doc, mpflag::release);
  if (failed(s)) return s;
  PsoLevel& page = pso_level(d);
  // What the columns hold stands on the page: the next object is not its first.
  if (lowest > page.cursor) ++page.placed;
  page.cursor = std::max(page.cursor, lowest);
  return 0;
}

// A page begun on the page level without moving on (the columns were left).
Status begin_page_level(Object* doc, PsoDocData* d) {
  if (Object* adapter = d->adapter)
    return send(adapter, sel::new_page, item_i32(attr::break_request, 1), item_i32(attr::closing_page, 1));
  return send(doc, sel::start_page, item_i32(attr::closing_page, 1));
}
}  // namespace

PsoLevel& pso_clear_pushed_level(Object* doc, int32_t top, int32_t height) {
  PsoDocData* d = pso_doc(doc);
  PsoLevel& level = pso_level(d);
  for (Object*& caption : level.captions)
    if (caption) send(caption, sel::release);
  level = PsoLevel{};
  level.background = level.border_colour = -1;
  level.lowest = top;
  level.initial_height = height / 2;
  return level;
}

int32_t pso_column_gap_base(Object* doc) {
  const PageGlobals* g = pso_doc(doc)->globals;
  return g && g->res_x > 0 ? g->res_x : 0;
}

Status pso_open_columns(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!g || d->region_busy || d->columns_in_effect != 0 || d->producing || g->printer_columns <= 0) return 0;
  if (g->printer_columns == 1) {
    g->printer_columns = 0;
    return 0;
  }
  d->column_gap = pso_column_gap_base(doc) / 2;
  d->columns_in_effect = g->printer_columns;
  d->current_column = 1;
  return push_column(doc, d, 0.0);
}

Status pso_next_column(Object* doc, bool* left) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  *left = false;
  note_lowest(d);
  if (d->columns_in_effect > 0 && d->current_column < d->columns_in_effect) {
    MinipageRecord& m = *current_minipage(g);
    ++d->current_column;
    m.left += d->column_gap + m.width;
    return 0;
  }
  // The page's columns are used up: a changed request takes effect now.
  const int32_t asked = g->printer_columns;
  if (asked != d->columns_in_effect && !d->region_busy && !d->producing) {
    if (asked >= 2) {
      d->columns_in_effect = asked;
    } else {
      Status s = leave_columns(doc, d);
      d->columns_in_effect = d->current_column = 0;
      if (failed(s)) return s;
    }
  }
  if (d->columns_in_effect == 0) {
    *left = true;
    return begin_page_level(doc, d);
  }
  // A new page with its titles, then its first column.
  const int32_t busy = d->region_busy;
  d->region_busy = 1;
  Status s = leave_columns(doc, d);
  if (!failed(s)) s = pso_request_page(doc);
  d->region_busy = busy;
  d->current_column = 1;
  if (!failed(s)) s = push_column(doc, d, 1.0);
  return s;
}

Status pso_close_columns(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  Status s = 0;
  while (g && g->minipage_depth > 0 && (pso_level(d).column || pso_level(d).table_column) && !failed(s))
    s = leave_columns(doc, d);
  d->columns_in_effect = d->current_column = 0;
  return s;
}

bool pso_in_table_column(Object* doc) {
  const PsoDocData* d = pso_doc(doc);
  return d->globals && d->globals->minipage_depth > 0 && pso_level(d).table_column;
}

Status pso_open_table_columns(Object* doc, int32_t columns, int32_t gap, bool* opened) {
  PsoDocData* d = pso_doc(doc);
  *opened = false;
  if (!d->globals || columns < 2 || pso_in_table_column(doc)) return 0;
  d->table_column_gap = std::max(0, gap);
  const int32_t width = pso_column_width(current_minipage(d->globals)->width, d->table_column_gap, columns);
  const Status s = push_table_column(doc, d, width);
  *opened = !failed(s);
  return s;
}

Status pso_next_table_column(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  note_lowest(d);
  MinipageRecord& m = *current_minipage(g);
  const MinipageRecord& below = g->minipages[g->minipage_depth - 1];
  // The next column stands whole inside the region below, or not at all.
  const int64_t left = int64_t{m.left} + m.width + d->table_column_gap;
  if (left + m.width <= int64_t{below.left} + below.width) {
    m.left = static_cast<int32_t>(left);
    return 0;
  }
  // The columns are used up: the region below goes on (a new page and its
  // titles), and the first column opens again under what it begins with.
  const int32_t width = m.width;
  const int32_t busy = d->region_busy;
  d->region_busy = 1;
  Status s = leave_columns(doc, d);
  if (!failed(s)) s = pso_request_page(doc);
  d->region_busy = busy;
  return failed(s) ? s : push_table_column(doc, d, width);
}

Status pso_close_table_columns(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  if (!pso_in_table_column(doc)) return 0;
  Status s = pso_place(doc, nullptr, 0);
  if (!failed(s)) s = pso_render_page(doc, renderflag::final);
  if (s == kResumePending) s = 0;
  const Status released = pso_release_level(doc);
  const Status left = leave_columns(doc, d);
  return failed(s) ? s : failed(released) ? released : left;
}

Status pso_column_change(Object* doc) {
  PsoDocData* d = pso_doc(doc);
  PageGlobals* g = d->globals;
  if (!g || !d->initialised || d->producing || d->region_busy) return 0;
  const int32_t asked = g->printer_columns >= 2 ? g->printer_columns : 0;
  if (asked == d->columns_in_effect) return 0;
  Status s = send(doc, sel::flush);
  if (!failed(s)) s = pso_close_columns(doc);
  if (failed(s)) return s;
  if (Object* adapter = d->adapter)
    return send(adapter, sel::new_page, item_i32(attr::break_request, 1), item_i32(attr::break_now, 1),
                item_i32(attr::closing_page, 1), item_i32(attr::break_option, attr::startpage_page_now));
  return pso_request_page(doc);
}
