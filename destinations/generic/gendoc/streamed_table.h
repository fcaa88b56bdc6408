// GENDOC.TABLE, TROW and TCELL as a streamed table: the table keeps its
// column list and the cursor of the row being written, makes one row object
// per row and, through the row, one cell object per cell, each of the
// document's own package, and lets each go as soon as it has ended. Nothing
// is measured and no row is kept, so a table of any length costs the memory
// of one row. Destinations that write markup (HTML, the tagsets) need no more
// of the generic table; the measured table replaces these when it comes, with
// the same attributes.
//
// The records below are read directly by the subclasses of other modules
// (the HTML cell sums the widths of the columns it spans), so their layout is
// the one definition.
#pragma once
#include <cstdint>
#include <climits>

#include "host/classes.h"
#include "yol/include/yol_object.h"

// One column of a table, in the order of its `colspec` calls.
struct StreamColumn {
  int32_t number;         // from 1
  int32_t width;          // the first positional item of its colspec (0 when none)
  char justification;     // the second (0 when none)
  int32_t data_type;      // the third
  int32_t covered;        // rows still covered by a row span from above
  int32_t row_span;       // of the cell that starts here
  int32_t column_span;    // at least 1 once a cell starts here
  StreamColumn* next;
};

// Sections of a table: rows are added to the current one.
namespace tsection {
constexpr int32_t head = 0;
constexpr int32_t body = 1;
constexpr int32_t foot = 2;
}  // namespace tsection

struct StreamTableData : YolData {
  Object* document;
  AttributeItem* record;  // the table's resolved style
  int32_t references;
  int32_t column_count;
  StreamColumn* first;
  StreamColumn* last;
  StreamColumn* cursor;   // where the next cell of the row starts
  int32_t section;
  Object* row;            // the row being written
};

struct StreamRowData : YolData {
  Object* document;
  Object* table;
  int32_t references;
  int32_t section;
  Object* cell;  // the cell being written
};

struct StreamCellData : YolData {
  Object* document;     // 1776
  Object* table;
  AttributeItem* record;  // 852: the cell's resolved style
  int32_t references;
  StreamColumn* column;   // 859: where the cell starts
  int32_t column_span;    // 860
  int32_t row_span;       // 1701
  int32_t section;        // 858
};

inline StreamTableData* stream_table(Object* table) {
  return reinterpret_cast<StreamTableData*>(reinterpret_cast<char*>(table) + sizeof(Object));
}
inline StreamRowData* stream_row(Object* row) {
  return reinterpret_cast<StreamRowData*>(reinterpret_cast<char*>(row) + sizeof(Object));
}
inline StreamCellData* stream_cell(Object* cell) {
  return reinterpret_cast<StreamCellData*>(reinterpret_cast<char*>(cell) + sizeof(Object));
}

// The width of the columns a cell spans (the sum of their colspec widths).
inline int32_t stream_cell_width(const StreamCellData* cell) {
  int64_t width = 0;
  const StreamColumn* c = cell->column;
  for (int32_t i = 0; c && i < cell->column_span; ++i, c = c->next) width += c->width;
  return width > INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
}

Status gentbl(ClassRequest* request);    // GENDOC.TABLE
Status gentrow(ClassRequest* request);   // GENDOC.TROW
Status gentcell(ClassRequest* request);  // GENDOC.TCELL
