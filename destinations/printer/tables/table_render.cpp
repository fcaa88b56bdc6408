// PRINTER.TABLE's render (table.h): what one page holds of the table, drawn
// in the document's two render passes. Both passes draw the same rows from
// the same state; the second keeps where the next page goes on.
#include <algorithm>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"
#include "destinations/printer/document/captions.h"
#include "destinations/printer/document/document.h"
#include "destinations/printer/pages/page_flow.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/table.h"
#include "destinations/printer/tables/table_rules.h"

namespace {
// Table flags: every row a stack of lines, one per panel; the lines of a
// stack a fifth of a line apart.
constexpr int32_t kWrappedRows = 0x80;
constexpr int32_t kSpacedStacks = 0x100;

// Where the next page goes on, as a page begins it.
struct Resume {
  int32_t panel, chunk_start, chunk_rows, starved, row_goes_on;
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
  int32_t pass;
  bool goes_on = false;  // the rows drawn continue a row the last page cut
  PsoRules rules{};
  bool wrapped = false;      // every row is a stack of lines, one per panel
  int32_t stack_gap = 0;     // between the lines of a stack
  bool block_top = true;     // the next row is the first of a block: the frame's top goes above it
  bool in_stack = false;     // the next line continues a wrapped row's stack: no rule above it
  int32_t last_section = -1;  // of the row drawn last
};

int32_t row_height(Object* row) {
  const GenRowData* r = genrow_data(row);
  return r->measured[2] + r->measured[3];
}

// A cell that spans rows is as tall as the rows it spans that this page draws.
int32_t cell_height(const RowList& list, int32_t index, int32_t end, int32_t span) {
  int64_t height = 0;
  for (int32_t k = index; k < std::min(end, index + std::max(1, span)); ++k)
    if (list.rows[k]) height += row_height(list.rows[k]);
  return static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX / 2));
}

// One row at y: every cell of it in the columns of the current panel. A row
// that goes on from the last page keeps where each cell's text stopped.
Status draw_row(Page& pg, const RowList& list, int32_t index, int32_t end) {
  GenRowData* r = genrow_data(list.rows[index]);
  const int32_t height = std::min(row_height(list.rows[index]), std::max(0, pg.bottom - pg.y));
  for (int32_t k = 0; k < r->cell_count; ++k) {
    Object* cell = r->cells[k];
    const GenCellData* c = gencell_data(cell);
    // The cell's reference line is its top part, as the row placed it.
    AttributeItem at[3] = {item_i32(attr::layout_x, 0), item_i32(attr::layout_y, c->box.w[lbox::ascent]),
                           item_i32(attr::resume_pending, 0)};
    Status s = send(cell, sel::set_attrs, std::span(at, pg.goes_on ? 2 : 3));
    if (failed(s)) return s;
    const int32_t tall = c->row_span > 1 ? cell_height(list, index, end, c->row_span) : height;
    AttributeItem sent[6] = {item_i32(attr::layout_x, pg.x), item_i32(attr::layout_y, pg.y),
                             item_i32(attr::render_height, tall), item_i32(attr::table_section, r->section),
                             item_i32(attr::cell_row_number, r->row_number),
                             item_i32(attr::continued_from_page, 1)};
    s = send(cell, sel::render, std::span(sent, pg.goes_on ? 6 : 5));
    if (failed(s)) return s;
  }
  if (pg.pass == 2) {
    const RuleAbove above = pg.block_top                    ? RuleAbove::frame
                            : pg.in_stack                   ? RuleAbove::none
                            : r->section != pg.last_section ? RuleAbove::group
                                                            : RuleAbove::row;
    const Status s = pso_row_rules(pg.g, pg.rules, pg.t, list.rows[index], pg.x, pg.y, height, above);
    if (failed(s)) return s;
  }
  pg.block_top = false;
  pg.last_section = r->section;
  pg.y += height;
  return 0;
}

// A block of rows begins (a page's part of a panel): the frame closes
// under the last.
void begin_block(Page& pg) {
  pg.block_top = true;
  pg.last_section = -1;
}

Status end_block(Page& pg) {
  if (pg.pass != 2 || pg.block_top) return 0;
  return pso_frame_bottom(pg.g, pg.rules, pg.t, pg.x, pg.y);
}

// Whether a cell of the row stopped at the page's bottom with text left.
bool cut(Object* row) {
  const GenRowData* r = genrow_data(row);
  for (int32_t k = 0; k < r->cell_count; ++k) {
    AttributeItem left = item_i32(attr::resume_pending, 0);
    if (!failed(send(r->cells[k], sel::get_attrs, left)) && item_int(left) != 0) return true;
  }
  return false;
}

void select_panel(Page& pg, int32_t panel) {
  if (pg.panels > 1) set_panel(pg.g, &pg.t->widths.m, panel, 0, nullptr);
}

// A row of a table of wrapped rows: its line in every panel, one below the
// other. The stack is one row: the rule above it goes above its first line
// (its top), none between its lines, and the next row's rule closes its last.
Status draw_stack(Page& pg, const RowList& list, int32_t index, int32_t end) {
  Status s = 0;
  for (int32_t panel = 0; panel < pg.panels && !failed(s); ++panel) {
    if (panel > 0) pg.y += pg.stack_gap;
    select_panel(pg, panel);
    pg.in_stack = panel > 0;
    s = draw_row(pg, list, index, end);
  }
  pg.in_stack = false;
  return s;
}

// The cells of rows drawn on an earlier page whose span reaches into the
// rows from `first`: drawn again at the top of these rows, as tall as the
// rows of the span this page holds, so that the span is seen on both pages.
Status draw_spans_into(Page& pg, const RowList& list, int32_t first, int32_t end) {
  for (int32_t j = 0; j < first; ++j) {
    if (!list.rows[j]) continue;
    const GenRowData* r = genrow_data(list.rows[j]);
    for (int32_t k = 0; k < r->cell_count; ++k) {
      const GenCellData* c = gencell_data(r->cells[k]);
      if (c->row_span <= 1 || j + c->row_span <= first) continue;
      AttributeItem sent[6] = {item_i32(attr::layout_x, pg.x),
                               item_i32(attr::layout_y, pg.y),
                               item_i32(attr::render_height, cell_height(list, first, end, j + c->row_span - first)),
                               item_i32(attr::table_section, r->section),
                               item_i32(attr::cell_row_number, r->row_number),
                               item_i32(attr::continued_from_page, 1)};
      const Status s = send(r->cells[k], sel::render, std::span(sent, 6));
      if (failed(s)) return s;
    }
  }
  return 0;
}

// The room a row's spacing code asks above it, with the rule of a '-' in it.
Status space_above(Page& pg, Object* row) {
  const int32_t space = pso_row_space(pg.t, row);
  Status s = 0;
  if (space > 0 && pg.pass == 2 && genrow_data(row)->rule_char == '-') {
    PsoRules rule = pg.rules;
    if (rule.colour < 0) rule.colour = pg.g->default_colours[0];
    s = pso_rule_across(pg.g, rule, pg.t, pg.x, pg.y, space);
  }
  pg.y += space;
  return s;
}

Status draw_rows(Page& pg, int32_t section, int32_t first, int32_t count) {
  const RowList& list = pg.t->lists[section];
  const int32_t end = static_cast<int32_t>(std::min<int64_t>(list.count, static_cast<int64_t>(first) + count));
  if (first > 0 && first < end) {
    const Status s = draw_spans_into(pg, list, first, end);
    if (failed(s)) return s;
  }
  for (int32_t k = std::max(0, first); k < end; ++k)
    if (list.rows[k]) {
      Status s = k > std::max(0, first) ? space_above(pg, list.rows[k]) : 0;
      if (!failed(s)) s = pg.wrapped ? draw_stack(pg, list, k, end) : draw_row(pg, list, k, end);
      if (failed(s)) return s;
    }
  return 0;
}

// The height rows take on a page: a stack of lines each when the rows are wrapped.
int64_t height_of(const Page& pg, int32_t section, int32_t first, int32_t count) {
  const int64_t h = pso_rows_height(pg.t, section, first, count);
  if (!pg.wrapped) return h;
  const RowList& list = pg.t->lists[section];
  const int64_t rows = std::max<int64_t>(0, std::min<int64_t>(list.count, int64_t{first} + count) - first);
  const int64_t space = pso_rows_space(pg.t, section, first, count);  // once a stack
  return (h - space) * pg.panels + space + rows * (pg.panels - 1) * pg.stack_gap;
}

int32_t body_count(const Page& pg) { return pg.t->lists[section::body].count; }

// The body rows from `first` that fit below y with the head and the foot.
int32_t rows_that_fit(const Page& pg, int32_t first) {
  const int32_t c = body_count(pg);
  int64_t room = static_cast<int64_t>(pg.bottom) - pg.y - height_of(pg, section::head, 0, INT32_MAX) -
                 height_of(pg, section::foot, 0, INT32_MAX);
  int32_t n = 0;
  const RowList& body = pg.t->lists[section::body];
  for (int32_t k = first; k < c; ++k) {
    room -= height_of(pg, section::body, k, 1) + (k > first && body.rows[k] ? pso_row_space(pg.t, body.rows[k]) : 0);
    if (room < 0) break;
    ++n;
  }
  return n;
}

Status draw_whole(Page& pg, int32_t panel) {
  select_panel(pg, panel);
  begin_block(pg);
  Status s = 0;
  for (int32_t section = section::head; section <= section::foot && !failed(s); ++section)
    s = draw_rows(pg, section, 0, INT32_MAX);
  return failed(s) ? s : end_block(pg);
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
    int32_t n = r.row_goes_on ? 0 : rows_that_fit(pg, r.chunk_start);
    // A table begins where its head and its first two rows fit together.
    const bool first = r.chunk_start == 0 && pg.p->let_go == 0 && !r.starved && !r.row_goes_on;
    if (first && n < std::min(2, c)) n = 0;
    // A row taller than a page goes on a page of its own, cut at its bottom.
    else if (n == 0 && (r.starved || r.row_goes_on || c == 0)) n = std::min(1, c - r.chunk_start);
    // While rows still arrive only a full page is drawn, and never the last
    // two rows (the table's own edges name them).
    if (pg.p->building && r.chunk_start + n + 1 >= c) {
      *more = false;
      return 0;
    }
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
  begin_block(pg);
  Status s = draw_rows(pg, section::head, 0, INT32_MAX);
  pg.goes_on = r.row_goes_on != 0;
  if (!failed(s)) s = draw_rows(pg, section::body, r.chunk_start, r.chunk_rows);
  pg.goes_on = false;
  if (!failed(s)) s = draw_rows(pg, section::foot, 0, INT32_MAX);
  if (!failed(s)) s = end_block(pg);
  // A row taller than a page, alone on it, goes on over the next pages in
  // the same panel; the next panel draws it again from its top, its own
  // cells from the start of their texts.
  r.row_goes_on = 0;
  if (pg.pass == 2 && r.chunk_rows == 1 && cut(pg.t->lists[section::body].rows[r.chunk_start])) {
    r.row_goes_on = 1;
    r.chunk_rows = 0;
    *more = true;
    return s;
  }
  // Wrapped rows drew every panel in their stacks: the next chunk follows.
  if (pg.wrapped || ++r.panel >= pg.panels) {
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
  pso_table_sections(t);
  PageGlobals* g = t->globals;
  PsoDocData* d = pso_doc(t->document);
  const int32_t pass = d->render_pass ? d->render_pass : 2;
  const MinipageRecord& m = *current_minipage(g);
  // The page's bottom caption keeps its room below the rows.
  const int32_t bottom = pso_usable_bottom(d->levels[g->minipage_depth], m) - pso_footnote_reserve(t->document);
  Page pg{self, t, p, g, t->x_offset, t->layout_y, bottom,
          std::max(1, t->widths.m.panel_count), pso_line_height(t->document), pass};
  pg.rules = pso_table_rules(t);
  const int32_t first_y = pg.y;
  Resume r{p->panel, p->chunk_start, p->chunk_rows, p->starved, p->row_goes_on};
  const bool begun =
      r.panel != 0 || r.chunk_start != 0 || r.chunk_rows != 0 || r.starved || r.row_goes_on || p->let_go > 0;
  // Panels that all fit on what is left of this page stand one below the other.
  pg.wrapped = pg.panels > 1 && (t->widths.flags & kWrappedRows) != 0;
  pg.stack_gap = (t->widths.flags & kSpacedStacks) ? pg.line / 5 : 0;
  const bool stacked =
      p->stacked || (!pg.wrapped && !begun && !p->building && pg.panels > 1 && pg.y + p->height <= pg.bottom);
  bool more = false;
  const Status s = stacked ? draw_stacked(pg) : draw_chunk(pg, r, &more);
  if (pg.panels > 1) set_panel(g, &t->widths.m, -1, panelflag::all, nullptr);
  if (failed(s) || pass != 2) return s;
  p->stacked = stacked;
  p->panel = r.panel;
  p->chunk_start = r.chunk_start;
  p->chunk_rows = r.chunk_rows;
  p->starved = r.starved;
  p->row_goes_on = r.row_goes_on;
  p->resume = more ? 1 : 0;
  p->drawn_bottom = std::max({first_y, pg.y, 1});  // 0 would leave the placement's cursor below it
  p->placed_before = p->placed_before || pg.y > first_y;
  return s;
}
