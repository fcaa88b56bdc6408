// GENDOC.TCELL's instance data: one cell of a generic table (tcell.cpp).
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/gendoc/gen_string.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "yol/include/yol_object.h"

// The lines of a text at its explicit breaks only: the words of a measured
// block that measuring the lines fills (every other word of that block is 0).
struct UnbrokenLines {
  int32_t width, min_width, ascent, depth, first_baseline, last_baseline, tallest;

  static UnbrokenLines of(const LineBox& b) {
    return {b.w[lbox::width],          b.w[lbox::min_width],     b.w[lbox::ascent], b.w[lbox::depth],
            b.w[lbox::first_baseline], b.w[lbox::last_baseline], b.w[lbox::tallest]};
  }
  void put(LineBox* to) const {
    LineBox& b = *to;
    b = LineBox{};
    b.w[lbox::width] = width;
    b.w[lbox::min_width] = min_width;
    b.w[lbox::ascent] = ascent;
    b.w[lbox::depth] = depth;
    b.w[lbox::first_baseline] = first_baseline;
    b.w[lbox::last_baseline] = last_baseline;
    b.w[lbox::tallest] = tallest;
  }
};

// A table's cells are measured one after another, each once per pass, so a
// measure finds its cell's lines outside the cache: everything set_rules,
// measure and position read or write comes first, packed into as few lines
// as it can be (from the object's start up to `layout_grid`, which
// gencell_prefetch relies on); the rest follows.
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
  LineBox box;                // the measured block
  UnbrokenLines unbroken;     // as the widths pass found them
  int32_t top;                // the space above, once placed
  GenString text;             // last: a measure that keeps the unbroken lines reads its length only
  // Not read by a measure.
  void* layout_grid;          // the layout level whose column widths a layout cell takes
  Object* document;
  int32_t layout_table;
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
// cell's lines are otherwise fetched only as the cell is reached. One
// prefetch every line's length from the cell's start, and one at the last hot
// byte, reach every line the hot part touches wherever the cell starts; the
// part's length is a constant, so the loop unrolls.
inline void gencell_prefetch(Object* cell) {
  constexpr ptrdiff_t kLine = 64;
  const char* start = reinterpret_cast<const char*>(cell);
  const char* end = reinterpret_cast<const char*>(&gencell_data(cell)->layout_grid);  // the first cold field
  for (const char* line = start; line < end; line += kLine) __builtin_prefetch(line, 1);
  __builtin_prefetch(end - 1, 1);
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
