// GENDOC.TCELL's instance data: one cell of a generic table (tcell.cpp).
#pragma once
#include <climits>
#include <cstdint>

#include "destinations/generic/engine/line_records.h"
#include "destinations/generic/engine/table_section.h"
#include "destinations/generic/gendoc/gen_string.h"
#include "destinations/generic/gendoc/page_globals.h"
#include "yol/include/yol_object.h"

// The fields a measure reads come first, so that measuring a row of cells
// touches as few cache lines of each as it can; the rest follow.
struct GenCellData : YolData {
  PageGlobals* globals;       // null: the cell is not measured
  ColumnSpec* first_column;   // where the cell starts
  AttributeItem* style;       // the cell's resolved record
  AttributeItem* text_style;  // a style the text names at its start, else null
  Object* nested;             // a table inside the cell (bound), or null
  int32_t span;               // columns
  int32_t section;
  int32_t bits;               // edge codes and rule-suppression bits
  int32_t cached;             // the block holds a full measure (placed once the row places it)
  int32_t content_width;      // width the lines may take; 0 none
  int32_t own_mode;           // attribute 2359: the row's first pass measures it at mode -1
  int32_t overfull;           // attribute 3116: a measured line of the text reported 0x10
  int32_t unbroken_valid;     // for the current text
  double line_factor;         // lines of an empty cell's height
  int32_t top;                // the space above, once placed
  int32_t layout_table;
  LineBox box;                // the measured block
  LineBox unbroken;           // the lines at explicit breaks only, as the widths pass found them
  GenString text;
  void* layout_grid;          // the layout level whose column widths a layout cell takes
  Object* document;
  int32_t references;
  int32_t row_span;           // rows
  int32_t row_number;
  int32_t nested_finished;    // its columns are laid out and it has ended
  int32_t span_width_reported;  // message 568 was written for this cell
};

// Inline: the subclasses of other modules (HTML) read it too.
inline GenCellData* gencell_data(Object* cell) {
  return reinterpret_cast<GenCellData*>(reinterpret_cast<char*>(cell) + sizeof(Object));
}

// Asks for the lines of a cell that a measure reads and writes before the
// cell is reached: a row measures its cells one after another, and each
// cell's lines are otherwise fetched only as the cell is reached.
inline void gencell_prefetch(Object* cell) {
  constexpr uintptr_t kLine = 64;
  const uintptr_t start = reinterpret_cast<uintptr_t>(cell) & ~(kLine - 1);
  const uintptr_t end = reinterpret_cast<uintptr_t>(&gencell_data(cell)->layout_grid);  // the first cold field
  for (uintptr_t line = start; line < end; line += kLine) __builtin_prefetch(reinterpret_cast<const void*>(line), 1);
}

// The width the columns a cell spans were given (the sum of their colspec
// widths); markup destinations pass it on to their readers.
inline int32_t gencell_given_width(const GenCellData* cell) {
  int64_t width = 0;
  const ColumnSpec* c = cell->first_column;
  for (int32_t i = 0; c && i < cell->span; ++i, c = c->next_in_list) width += c->width_given;
  return width > INT32_MAX ? INT32_MAX : static_cast<int32_t>(width);
}
Status gentcell(ClassRequest* request);
