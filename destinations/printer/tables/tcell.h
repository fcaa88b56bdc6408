// PRINTER.TCELL: the cell the printer draws. It derives from GENDOC.TCELL,
// which gathers and measures the cell's text; this level keeps what the
// placement engine and the rows tell the cell, adds the page-count group
// markers and the given prefix and suffix at the cell's end, and draws the
// cell: background, rules, a flyover note and a link as marks, and the text
// lines justified, continued on the next page where the page ends inside it.
//
// Files: tcell.cpp (the class, cell_start, cell_end), tcell_render.cpp
// (render), link_mark.cpp (the link mark of a link text).
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/core/attribute.h"
#include "host/classes/methods.h"

struct PsoCellData {
  int32_t space_above, space_below;  // 1052, 1053: the leading shares the placement gave
  int32_t rendered_on;               // 435: the sequence of the region the cell was last drawn on
  int32_t placed_state, placed_cursor;  // 2173, 2174
  Object* owner;                     // 2166
  int32_t placement_mark;            // 2234
  int32_t span_rows_done;            // 2248
  double space_before;               // 2164, in lines
  int32_t x_given;                   // 2508: the x (1050) is the placement's, not the justification's
  int32_t opened_state;              // 3166
  int32_t same_line;                 // 2981
  int32_t keep_weight;               // 836: how strongly it keeps with what follows
  int32_t first_real;                // 2320: the first object of its page with a width
  int32_t marks;                     // 3345: bit 1 never split
  int32_t section_geometry;          // 2559
  int32_t start_option;              // item 576 of cell_start
  int32_t x, y;                      // 1050, 1051: left edge and reference line in the region
  int32_t drawn_bottom;              // below its last line drawn, from the region's top
  int32_t resume;                    // 3689: 0 none, -1 from the start, n from text byte n
  AttributeItem* resume_style;       // the style in force where the text stopped
  int32_t region;                    // a layout region's cell: it holds what is placed in it
  struct GenObjects* held;           // those objects, in order (region_cell.h)
};

namespace cellmark {
constexpr int32_t never_split = 0x1;
}  // namespace cellmark

PsoCellData* pso_cell(Object* cell);
// Whether an object is a printer cell (a paragraph, a caption or a table's cell).
bool pso_is_cell(Object* object);

YOL_METHOD(psotcell_render);
