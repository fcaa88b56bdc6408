// GENDOC.TROW's instance data: one row of a generic table (trow.cpp).
#pragma once
#include <array>
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/page_globals.h"
#include "yol/include/yol_object.h"

constexpr int32_t kMaxWord = 2147483647;

// A table's rows are measured one after another, each once per pass: what a
// measure and the table's stacking of its rows read or write comes first, so
// that a row's measure touches as few of its cache lines as it can; the rest
// follows.
struct GenRowData : YolData {
  PageGlobals* globals;         // null: the row is not measured
  Object** cells;               // collected cells (each holds a reference), in the object's pool
  AttributeItem* style;         // its resolved record
  int32_t cell_count;
  int32_t bits;                 // edge codes and rule-suppression bits
  int32_t section;
  int32_t no_measure;
  int32_t remeasure;
  int32_t split_cached;
  int32_t layout_y;
  int32_t rule_sides;
  int32_t largest_value;
  int32_t overfull;
  int32_t positioned;
  int32_t layout_table;
  int32_t row_number;
  int32_t fixed_height;         // a layout row's height; 0 = measure
  char justification;
  char rule_char;
  double extra_lines;
  std::array<int32_t, 4> measured;  // width, second width, above, below
  std::array<int32_t, 2> baseline;  // smallest and largest alignment offset of the cells
  LineBox box;                  // what measure answers
  // Not read by a measure.
  int32_t cell_capacity;
  int32_t keep;                 // rows it must stay with
  Object* cell;                 // receives the current cell's events
  int64_t section_flags;
  int32_t references;
  int32_t x_offset;
  Object* environment;          // of the row (bound)
  Object* document;
  ObjectRef table;              // of the row (weak: cleared when the table goes before the row)
  int32_t row_kind;
  int32_t largest_span;
  int32_t single;
  void* layout_grid;
  struct ModList {
    Object** entries;           // each holds a reference
    int32_t count, capacity;
  } mods[2];                    // attributes 2551 (chosen by do_mods with 2555) and 2552
  Object* modifier;             // receives modify_row from do_mods

  // The measured size as a line box (the row's alignment line is its top part).
  LineBox* box_view() {
    box = LineBox{};
    box.w[lbox::width] = measured[0];
    box.w[lbox::min_width] = measured[1];
    box.w[lbox::ascent] = box.w[lbox::first_baseline] = box.w[lbox::last_baseline] = measured[2];
    box.w[lbox::depth] = measured[3];
    box.w[lbox::tallest] = largest_value;
    return &box;
  }
};

// Inline: the subclasses of other modules (HTML) read it too.
inline GenRowData* genrow_data(Object* row) {
  return reinterpret_cast<GenRowData*>(reinterpret_cast<char*>(row) + sizeof(Object));
}
// Makes room in the row's cell list for one more cell (row_cells.cpp, the
// floor quvmrk_row_cells, which the rows of other modules link too).
Status genrow_room_for_cell(Object* row);
Status gentrow(ClassRequest* request);
