// Panels and table-section measuring: set_panel makes one panel of a table's
// columns current and tells the rows about panel edges; measure_table_section
// stacks the rows of one section (or of all) into a line box, within a height
// limit, panel by panel when the table has panels.
//
// The table's data here is what these two routines read of the generic table;
// the generic table object keeps it (with more of its own) and hands it in.
#pragma once
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/page_globals.h"

// One column of a generic table. The first five fields are what panel
// selection reads; the rest are the column's widths (colwidths.h) and what the
// cells report into it.
struct ColumnSpec {
  int32_t panel;          // negative: in every panel (an identifier column)
  int32_t flags;          // colflag bits
  int32_t hidden;         // 1 while the column is outside the current panel
  ColumnSpec* next_in_panel;
  ColumnSpec* next_in_list;

  int32_t number = 0;           // 1-based position in the table
  int32_t width_given = 0;      // the width value its colspec gave
  int32_t break_level = 0;      // a panel may end after the column only at or below the threshold; negative: always
  const char* width_text = nullptr;  // a measure text (length, percentage); length 0 = none
  int32_t width_text_length = 0;
  int32_t x = 0;                // left edge from the table's left edge
  int32_t content_offset = 0;   // left rule plus padding
  int32_t content_width = 0;
  int32_t width = 0;            // rules and padding included
  int32_t natural = 0;          // widest unbroken cell
  int32_t minimum = 0;          // narrowest a cell can be wrapped to
  int32_t fixed = 0;            // fixed by a cell's style; 0 none
  int32_t kept_minimum = 0;     // what modes 1 to 3 must keep
  int32_t decimal_before = 0;   // decimal-aligned cells: widest part before the decimal character
  int32_t decimal_after = 0;    // widest part from it on
  int32_t decimal_after_min = 0;  // narrowest part from it on
  int32_t pending_rows = 0;     // rows a span from above still covers
  int32_t row_span = 0;
  int32_t col_span = 0;         // columns of the cell that started here last (0: none yet)
  int32_t data_type = 0;        // the type code its colspec gave (markup writers pass it on)
  char justification = 0;       // the justification character its colspec gave
  Object* held_environment = nullptr;  // of the last cell placed here (bound)
  Object* held_cell = nullptr;         // the cell starting here in a collected row (bound)
  int32_t width_conflict_reported = 0;  // two cells asked for different fixed widths
};

namespace colflag {
constexpr int32_t first_of_panel = 0x1;
constexpr int32_t last_of_panel = 0x2;
constexpr int32_t layout_first = 0x41000001;  // a layout-region table's first column
constexpr int32_t layout_last = 0x42000002;
constexpr int32_t layout_bits = 0x1000000 | 0x2000000 | 0x40000000;
}  // namespace colflag

namespace section {
constexpr int32_t head = 0, body = 1, foot = 2, all = 3;
}

struct TableRows {
  Object** rows;
  int32_t count;
};

struct TableMeasureData {
  ColumnSpec* columns;        // the full list, linked by next_in_list
  ColumnSpec* first_current;  // the current panel's columns, linked by next_in_panel
  int32_t current_count;
  int32_t current_panel;      // -1: none
  int32_t panel_count;
  int32_t ignores_flanks;
  void* layout_grid;          // present for a layout-region table
  TableRows sections[3];      // head, body, foot
  int32_t resume_set, resume_section, resume_row;
  AttributeItem* record;      // the table's environment record
  int32_t default_width;
  int32_t highest_mode;
};

namespace panelflag {
constexpr int32_t all = 0x1;          // every column
constexpr int32_t skip_shared = 0x2;  // leave out columns of no panel
constexpr int32_t mark_edges = 0x10;  // first and last column flags
}  // namespace panelflag

void set_panel(PageGlobals* g, TableMeasureData* t, int32_t panel, int32_t flags, ColumnSpec** first);
Status measure_table_section(PageGlobals* g, TableMeasureData* t, LineBox* box, int32_t which, Object* table,
                             int32_t mode, int32_t limit, int32_t* fit, int32_t first_row, int32_t count);
