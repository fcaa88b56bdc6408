// The frame and rules of a printed table, drawn by the table page by page
// over the rows it draws: the frame around what one page holds of the table
// (in each panel), rules between rows, between the head, body and foot, and
// between columns, as the table style's frame and rules ask. The column
// layout left room for them at the columns' edges; they are drawn in the
// second render pass, over the cells' backgrounds.
#pragma once
#include <cstdint>

#include "destinations/generic/include/tables/table_data.h"

struct PsoRules {
  int32_t word = 0;    // the frame-and-rules word of the table's style
  int32_t outer = 0;   // the frame's width
  int32_t inner = 0;   // a rule's width
  int32_t colour = -1;
};

// Which rule goes above a row: the frame's top (the first row drawn on a page),
// a rule between sections, one between rows, or none (a line of a wrapped
// row's stack after its first: the stack reads as one row).
enum class RuleAbove { frame, group, row, none };

PsoRules pso_table_rules(GenTableData* t);

// The rules of one row drawn at (x, y), `height` tall: above each of its cells
// in the current panel, left of each, and the frame right of the last column.
Status pso_row_rules(PageGlobals* g, const PsoRules& r, GenTableData* t, Object* row, int32_t x, int32_t y,
                     int32_t height, RuleAbove above);
// A rule across the columns of the current panel, its top at y.
Status pso_rule_across(PageGlobals* g, const PsoRules& r, GenTableData* t, int32_t x, int32_t y, int32_t height);
// The frame's bottom under the rows drawn, its lower edge at y.
Status pso_frame_bottom(PageGlobals* g, const PsoRules& r, GenTableData* t, int32_t x, int32_t y);
