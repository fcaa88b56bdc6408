// PRINTER.TABLE: the table the printer draws. It derives from GENDOC.TABLE,
// which gathers the rows of its three sections, lays the columns out and
// splits a table wider than the page into panels; this level keeps every row
// until the table ends, then hands the table whole to the document's
// placement as one object. A long table is placed while it is built, each
// time a chunk of rows has arrived: the full pages it makes are drawn and
// their rows let go, and the rest waits for the next chunk or the end. The placement measures it and, when it does not
// fit what is left of the page, draws it at once: `render` draws what fits,
// keeps where it stopped (panel, body row) and goes on from there on the next
// page, with the head rows on top of every page and the foot rows below the
// body rows of every page. A table laid out for text columns is placed in
// a column region: its rows run down one column, then the next, each column
// with the head on top, and after the last the next page's first column. The panels of a table follow each other: when they
// all fit on what is left of the page they stand one below the other;
// otherwise every chunk of body rows a page holds is drawn once per panel, a
// page each.
//
// Files: table.cpp (the class, new, table_end, measure), table_render.cpp
// (render and the page plan).
#pragma once
#include <cstdint>

#include "destinations/generic/include/engine/line_records.h"
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

struct GenTableData;

struct PsoTableData {
  // What the placement tells the table (the attributes of a placed object).
  int32_t space_above, space_below;  // 1052, 1053
  int32_t placed_state, placed_cursor;  // 2173, 2174
  int32_t placement_mark;            // 2234
  double space_before;               // 2164, in lines
  int32_t keep_weight;               // 836
  int32_t first_real;                // 2320
  int32_t rendered_on;               // 435
  int32_t x_given;                   // 2508
  int32_t resume;                    // 3689: more is left for the next page
  int32_t drawn_bottom;              // 4097: below the last row drawn, from the region's top
  // The table's own.
  int32_t laid_out;      // the columns are laid out and the rows measured: the table waits to be placed
  int32_t stacked;       // its panels stand one below the other on one page
  int32_t panel;         // the panel the next page begins with
  int32_t chunk_start;   // the first body row the next page draws
  int32_t chunk_rows;    // the body rows of the chunk the panels share; 0 none chosen yet
  int32_t starved;       // the last page drew no body row: the next draws one whatever its height
  int32_t row_goes_on;   // the last page cut its one body row: the next goes on with it
  int32_t height;        // what the placement measures: the table as it would stand on one page
  int32_t building;      // placed while its rows still arrive: only full pages are drawn
  int32_t placed_before; // drawn on a page already: it goes on with no leading above it
  int32_t measured_rows; // body rows measured at the laid-out widths
  int32_t dropped;       // body rows drawn and let go, counted from the table's first
  int32_t width;
  int32_t columns_open;  // it flows in text columns, which are open: it is placed in them
  LineBox box;           // what measure answered the placement
  int32_t in_region;     // stands directly in a layout region (layout_events.h)
  int32_t let_go;        // of those, the rows taken off the body list too (it starts after them)
  int64_t minimum_total; // the columns' narrowest widths summed when they were laid out
};

// The body list's first row still held (the rows before it are drawn and let go).
inline int32_t pso_first_kept(const PsoTableData* p) { return p->dropped - p->let_go; }

PsoTableData* pso_table(Object* table);
// Whether an object is a printer table (its level is there to read).
bool pso_is_table(Object* object);

// The columns laid out for the region's width (once) and the rows not yet
// measured at them measured; the table's size for the placement.
Status pso_table_lay_out(Object* table);
// A table laid out for two or more text columns opens them before it is
// first placed (the current region's width shared out, three widths of the
// table font's "0" apart), and is then justified inside its column.
Status pso_table_open_columns(Object* table);
// The section lists as the panel routines read them (rows grow and go).
void pso_table_sections(GenTableData* t);

YOL_METHOD(psotbl_render);

// The heights the page plan adds up: a section's rows in the current panel,
// with the room the spacing codes of all but the first ask above them.
int32_t pso_rows_height(GenTableData* t, int32_t section, int32_t first, int32_t count);
// The room a row's spacing code asks above it: a digit, that many sixths of
// a line; 'b', a line; '-', a rule across the row (the table's rule width,
// a point when the table has no rules). No room for any other code.
int32_t pso_row_space(GenTableData* t, Object* row);
// What the spacing codes of the rows after `first` add up to.
int32_t pso_rows_space(GenTableData* t, int32_t section, int32_t first, int32_t count);
