// The layout grids of a generic document: a layout lays its regions out on a
// grid of columns and rows, realised as a layout table whose cells are the
// regions. Layouts nest (a layout inside a region) up to kLayoutLevels deep;
// each level keeps one record. The record is the layout table's grid too: the
// table, its rows and its cells receive it as item 3781.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"

constexpr int32_t kLayoutLevels = 10;
// More columns or rows than this are refused before any array is made.
constexpr int32_t kLayoutMaxCells = 4096;

struct LayoutLevel {
  int32_t gridded;        // the layout has rows or columns
  int32_t no_table;       // gridded in name only: regions follow one another
  int32_t absolute;       // regions are placed without a layout table
  int32_t width, height;
  int32_t spacing[2];     // between rows, between columns
  int32_t columns, rows;
  int32_t* column_widths;  // `columns` entries
  int32_t* row_heights;    // `rows` entries
  int32_t* occupancy;      // per column: the first row no region above takes
  int32_t current_column, current_row;
  int32_t kind;            // 1, 2 or 3 (3: the rows are the layout's own)
  int32_t region_width, region_height;
  int32_t region_spacing[2];
  int32_t region_x, region_y;
  int32_t region_row, region_column, region_row_span, region_column_span;
  int32_t saved_width, saved_height, saved;  // the minipage's size before the region
  int32_t table_started;
  int32_t region_env_open;
  int32_t container_open;
  int32_t nested;
  int32_t whole_page;
  int32_t widths_given;
  int32_t row_open;        // the last row opened (-1: none)
  int32_t cell_open;
  int32_t region_placed;
  Object* table;           // the layout table
};

// The document's layouts: level 0 is "no layout" (no columns).
struct LayoutStack {
  int32_t level;
  LayoutLevel levels[kLayoutLevels + 1];
};

// Column widths from their entries (step of layout_start): positive entries
// are fixed, negative ones weights sharing what `available` leaves; a zero
// entry (a column the table sizes itself) keeps the room of the heaviest
// weight (at least 1) and stays 0; with a negative `available` weights get
// nothing. No entry stays negative.
void layout_share_widths(int32_t* widths, int32_t count, int32_t available);

// Where a region goes in a gridded layout. `row` and `column` come in as
// asked (counted from 0) and leave as placed; spans likewise. Conflicts are
// reported (messages 583 and 584) and resolved: a region never starts before
// the previous one, never reaches past the grid, and never overlaps a column
// that a region above still occupies.
struct RegionAsk {
  int32_t row, column, row_span, column_span;
  bool row_given, column_given;
};
void layout_place_region(LayoutLevel* level, RegionAsk* ask);

struct DocumentData;
// The document's layout levels (null before its first layout).
LayoutStack* gendoc_layouts(DocumentData* d);
