// Column widths and panels of a generic table: the width of every column at a
// layout mode (1 natural widths, 2 and 3 shrinking towards the minimum widths,
// 4 shrinking without the kept minimums), the search for the least compressed
// mode that fits (over page columns), and, when nothing fits, the split of the
// columns into panels that are printed one after another, each headed by the
// identifier columns.
//
// All lengths are int32 device units; doubles are truncated toward zero.
#pragma once
#include <cstdint>

#include "destinations/generic/include/engine/table_section.h"

// Table option bits the widths read (attribute 799).
namespace tableflag {
constexpr int32_t no_balance = 0x8;      // panels are not balanced
constexpr int32_t group_panels = 0x40;   // every column group is a panel of its own
constexpr int32_t full_width = 0x80;     // the last column of each panel reaches the table's right edge
}  // namespace tableflag

// What the width routines read and write of a table. The table object keeps
// one and hands it in; `m` is the part panel selection and section measuring
// share.
struct TableWidths {
  TableMeasureData m;
  Object* self;                 // the table object (flanks and the page globals' measured table)
  int32_t column_count;         // of the list of all columns
  int32_t identifier_columns;   // leading columns repeated on every panel
  int32_t flags;                // tableflag bits
  int32_t page_columns;         // at least 1; only falls
  int32_t negative_level;       // a column has a negative break level
  int32_t layout_table;         // the table of a layout region
  const int32_t* grid_widths;   // a layout region's column widths by column number (1-based), or null
  int32_t grid_count;
  int32_t available;            // the width that was available
  int32_t table_width;          // the result
  int32_t outer_rule;           // the outer frame width in use (create_panels may narrow it)
};

// Out values of one layout pass.
struct LayoutSlack {
  double flank = 0;   // natural less minimum of the flanking objects
  double column = 0;  // what the columns can give up
  double shrink = 0;  // what the columns gave up
};

// The content width of one column at mode `mode` with shrink fraction `fraction`
// against available width `available`; *flags receives kPercentFlag for a
// percentage width text.
int32_t get_col_width(PageGlobals* g, TableWidths* t, ColumnSpec* c, int32_t* flags, int32_t available,
                      int32_t mode, double fraction, LayoutSlack* slack);
// One pass over the current column list from `start`; the total width (start
// included). *status: 0 or a flanking object's failing measure.
int32_t layout_cols(PageGlobals* g, TableWidths* t, int32_t mode, double fraction, LayoutSlack* slack,
                    int32_t available, int32_t start, Status* status);
// The least compressed mode that fits, over page columns; the last pass's total.
int32_t try_col_layouts(PageGlobals* g, TableWidths* t, int32_t available, int32_t start, int32_t highest,
                        int32_t* mode, double* fraction, Status* status);
// Panel numbers of the columns from `first` at break threshold `threshold`;
// the panel count, or -1 when a column group does not fit.
int32_t try_panels(PageGlobals* g, TableWidths* t, int32_t available, int32_t threshold, ColumnSpec* first);
// Chooses the panels and lays each out.
Status create_panels(PageGlobals* g, TableWidths* t, int32_t total, int32_t available);
// The whole computation. `width`: the width to use instead of the available
// one when `has_width`; `mode` not 0: one pass at that mode.
Status calculate_colwidths(PageGlobals* g, TableWidths* t, bool has_width, int32_t width, int32_t mode);
