// GENDOC.TABLE: the table a generic document builds from its table events. It
// keeps the column list, the rows of its three sections and the edges between
// them; its column widths and panels are colwidths.h. Destination packages
// derive their tables from it ("table" of the document's package).
#pragma once
#include <cstdint>

#include "destinations/generic/include/tables/colwidths.h"
#include "yol/include/yol_object.h"

// The rows a section collects, with a mark per row (a marked row stays at
// table_end). Both arrays live in the table's pool.
struct RowList {
  Object** rows;
  Object** marks;
  int32_t count, capacity;
};

// Section flag bits (attribute 854, sent to the row object when they change).
namespace secflag {
constexpr int64_t collect_head = 0x1, collect_body = 0x2, collect_foot = 0x4;
constexpr int64_t collecting = 0x8;   // inside a collected section: a row object per row
constexpr int64_t cell_objects = 0x10;  // a cell object per cell
constexpr int64_t inside = collecting | cell_objects;
}  // namespace secflag

// Edge codes of rows and cells.
namespace edge {
constexpr int32_t left = 0x1, right = 0x2, top = 0x4, bottom = 0x8;
constexpr int32_t first_row = 0x400, last_row = 0x800;
constexpr int32_t rule_row = 0x200000, page_top = 0x400000, page_bottom = 0x800000;
constexpr int32_t changed = 0x10000;
constexpr int32_t no_bottom_rule = 0x8000000;
}  // namespace edge

struct GenTableData : YolData {
  PageGlobals* globals;        // null for a table that is not measured
  Pool* pool;                  // the table's own: every column record lives here
  int32_t row_number;          // within the section
  ColumnSpec* last_column;     // tail of the list of all columns
  ColumnSpec* cursor;          // where the next cell goes (null: the first column)
  int32_t cursor_at_end;       // the next cell goes after the last column
  int32_t section;             // section:: head, body, foot
  Object* row;                 // receives the current row's events
  Object* previous_row;
  Object* row_before;
  Object* cell;                // of the last cell_start
  Object* last_cell;           // of the last cell_end
  int32_t first_cell;          // no cell yet in this row
  RowList lists[3];
  int64_t section_flags;
  Object* environment;         // of the table, handed to rows and cells
  int32_t references;
  Object* document;
  int32_t measured[4];         // width, minimum width, above, below
  int32_t measured_extra[4];
  int32_t x_offset;            // in the region (set_x)
  int32_t layout_y;
  int32_t head_row_count;
  int32_t foot_value;
  int32_t body_empty_at_foot;
  int32_t remeasure;
  int32_t single_cell;         // held for the destinations
  int32_t row_modified;
  int32_t section_rows[3];     // rows ended in each section (collected or streamed)
  TableWidths widths;          // the columns and what their widths need
};

// The table level of a GENDOC.TABLE or of a class derived from it.
// Inline: the subclasses of other modules (HTML) read it too.
inline GenTableData* gentable_data(Object* table) {
  return reinterpret_cast<GenTableData*>(reinterpret_cast<char*>(table) + sizeof(Object));
}
// Appends a cleared column; null when the pool is exhausted (message written).
ColumnSpec* gentable_add_column(Object* table, GenTableData* t);
