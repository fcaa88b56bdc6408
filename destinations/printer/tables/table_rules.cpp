// The frame and rules of a printed table (table_rules.h).
#include "destinations/printer/tables/table_rules.h"

#include <algorithm>

#include "destinations/generic/include/engine/line_engine.h"
#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/generic/include/tables/trow_data.h"

namespace {
// Frame sides and rule kinds of the frame-and-rules word.
constexpr int32_t kFrameLeft = 0x1, kFrameRight = 0x2, kFrameTop = 0x4, kFrameBottom = 0x8;
constexpr int32_t kColumnRules = 0x2000, kRowRules = 0x4000, kGroupRules = 0x8000;

// The visible columns a cell spans in the current panel: the first and the last.
struct Span {
  const ColumnSpec* first = nullptr;
  const ColumnSpec* last = nullptr;
};

// Walks the cell's columns in list order, a span below 1 counting as 1. With a span of 3 and the
// middle column hidden, first is the first column and last the third; with all hidden both stay
// null.
Span visible_span(const GenCellData* c) {
  Span s;
  const ColumnSpec* col = c->first_column;
  for (int32_t k = 0; k < std::max(1, c->span) && col; ++k, col = col->next_in_list)
    if (!col->hidden) {
      if (!s.first) s.first = col;
      s.last = col;
    }
  return s;
}

const ColumnSpec* last_in_panel(const TableMeasureData& m) {
  const ColumnSpec* last = m.first_current;
  for (const ColumnSpec* c = m.first_current; c; c = c->next_in_panel) last = c;
  return last;
}

// Draws nothing for an empty size or once *s holds a failure, so callers can issue several rules
// in a row and check the status only at the end.
bool rule(PageGlobals* g, const PsoRules& r, int32_t x, int32_t y, int32_t w, int32_t h, Status* s) {
  if (w <= 0 || h <= 0 || failed(*s)) return !failed(*s);
  *s = put_rect(g, x, y, w, h, r.colour);
  return !failed(*s);
}

// A width of 0 means no rule. Where the section changes only the group bit counts: a table with
// row rules alone has no rule between its head and its body.
int32_t above_width(const PsoRules& r, RuleAbove above) {
  switch (above) {
    case RuleAbove::frame: return (r.word & kFrameTop) ? r.outer : 0;
    case RuleAbove::group: return (r.word & kGroupRules) ? r.inner : 0;
    case RuleAbove::row: return (r.word & kRowRules) ? r.inner : 0;
    case RuleAbove::none: return 0;
  }
  return 0;
}
}  // namespace

PsoRules pso_table_rules(GenTableData* t) {
  PsoRules r;
  AttributeItem* record = t->widths.m.record;
  // The default word of 0 makes the row rules and the frame's bottom draw nothing.
  if (!record || !t->globals) return r;
  r.word = gen_slot_int(record[envslot::rules_word]);
  r.inner = std::max(0, pg_slot_units(t->globals, record[envslot::border_width], false));
  // Without an outer width of its own the frame is as thick as the inner rules.
  r.outer = t->widths.outer_rule > 0 ? t->widths.outer_rule : r.inner;
  r.colour = record_slot_colour(record, envslot::border_color);
  if (r.colour < 0) r.colour = t->globals->default_colours[0];
  return r;
}

Status pso_row_rules(PageGlobals* g, const PsoRules& r, GenTableData* t, Object* row, int32_t x, int32_t y,
                     int32_t height, RuleAbove above) {
  if (r.word == 0 || height <= 0) return 0;
  const TableMeasureData& m = t->widths.m;
  const ColumnSpec* first = m.first_current;
  const ColumnSpec* last = last_in_panel(m);
  const GenRowData* rd = genrow_data(row);
  const int32_t top = above_width(r, above);
  Status s = 0;
  for (int32_t k = 0; k < rd->cell_count; ++k) {
    const Span span = visible_span(gencell_data(rd->cells[k]));
    if (!span.first) continue;
    const int32_t left = x + span.first->x;
    // From the first visible column's left edge to the last one's right edge: columns at 100 and
    // 250, the last 80 wide, give 230.
    const int32_t width = span.last->x + span.last->width - span.first->x;
    rule(g, r, left, y, width, top, &s);
    // Drawn at the cell's left edge, so no column rule runs through a cell that spans columns. The
    // panel's first column has none, as the frame's left side goes there.
    if (span.first != first && (r.word & kColumnRules)) rule(g, r, left, y, r.inner, height, &s);
  }
  // The frame's sides go down every row, also where a cell spanning rows
  // from above covers the first or the last column.
  if (!first || !last) return s;
  if (r.word & kFrameLeft) rule(g, r, x + first->x, y, r.outer, height, &s);
  // The right side lies inside the last column: with x 0, a column at 250, 80 wide, and a frame of
  // 4, it runs from 326 to 330.
  if (r.word & kFrameRight) rule(g, r, x + last->x + last->width - r.outer, y, r.outer, height, &s);
  return s;
}

Status pso_rule_across(PageGlobals* g, const PsoRules& r, GenTableData* t, int32_t x, int32_t y, int32_t height) {
  const TableMeasureData& m = t->widths.m;
  const ColumnSpec* first = m.first_current;
  const ColumnSpec* last = last_in_panel(m);
  if (!first || !last) return 0;
  Status s = 0;
  rule(g, r, x + first->x, y, last->x + last->width - first->x, height, &s);
  return s;
}

Status pso_frame_bottom(PageGlobals* g, const PsoRules& r, GenTableData* t, int32_t x, int32_t y) {
  if (!(r.word & kFrameBottom)) return 0;
  // The rule covers the lowest part of the last row instead of adding height below it, so y needs
  // no adjusting afterwards.
  return pso_rule_across(g, r, t, x, y - r.outer, r.outer);
}
