// The instance data of BI.CELL_VIEW, the base of the destinations' report-table
// views: after BI.VIEW's fields, the maps from cell keys to output rows and
// columns and the cell collections. Subclasses in other modules read these
// fields to write the table; keep their order.
//
// Cell keys (Y the row value, X the column value, s the stack level):
//   levels across columns 1: data (Y, X, s), row heading (-2, Y, 0), column heading (-1, X, s);
//                            row key Y, column key X x stack depth + s
//   levels across columns 0: data (Y, s, X), row heading (-2, Y, s), column heading (-1, X, 0);
//                            row key Y x stack depth + s, column key X
#pragma once
#include <cstdint>

#include "report/include/bi_view.h"
#include "report/include/cell_records.h"

struct CellViewData {
  BiViewData base;
  int32_t* row_map;              // ascending row keys of the output rows
  int32_t* column_map;           // ascending column keys of the output columns
  int32_t* row_positions;        // the row position each output row shows
  int32_t* column_positions;     // the column position each output column shows
  int32_t row_headings;          // row heading cells made (at least 1 once the maps are built)
  int32_t column_headings;       // column heading cells made: the output columns
  int32_t row_crossing_result;   // selector 1093 on the row crossing
  int32_t column_crossing_result;
  int32_t rows_mapped;
  int32_t columns_mapped;
  int32_t current_row;           // the current cell's index in the row map
  int32_t current_column;        // and in the column map
  int32_t current_index;         // current_row x column_headings + current_column
  int32_t last_row_key;
  Object* position_headers[2];   // of the crossing being processed: row (with a row crossing), column
  int64_t* level_indexes;        // per class level: the row's value index
  int64_t* level_counts;         // class levels + 1: entry 0 is 1, entry i the values of level i
  Object* data_cells;
  Object* data_iterator;
  Object* heading_cells;         // never spills
  Object* heading_iterator;
  int32_t row_number;            // rows received so far
  CellRecord* current;           // the cell next_cell stands on, or null
  int32_t levels_across_second;
  int32_t levels_across_first;
  int32_t levels_across_columns; // 1: stacked values become extra columns; 0: extra rows
  int32_t stack_depth;           // one more than the highest stack level used
  int32_t last_new_level;
  uint8_t* current_record;       // the row being processed
  uint8_t refused;               // the destination failed a page: it takes no more rows
};

// The cell view's routines shared by its two files.
Status cell_view_build_maps(Object* self, CellViewData* d);
Status cell_view_locate(CellViewData* d);
// A row or column key from a value, a stack depth and a level, refused when
// it does not fit 32 bits.
Status cell_view_key(int64_t value, int64_t depth, int64_t level, int32_t* key);
