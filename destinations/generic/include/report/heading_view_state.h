// What the two report views (GENDOC.REPORT_VIEW and GENDOC.BITABLE_VIEW) keep
// alike: the row and column heading trees of the page being built, the
// heading entries of one cell, the counters of the page being written and the
// styles duplicated for it. Each view's block holds one, after its parent's
// state (destinations/generic/report/heading_view.h has the routines).
#pragma once
#include <cstdint>

struct HeadingRecord;
struct Object;

struct HeadingViewState {
  Object* row_root;
  Object* column_root;
  Object** row_nodes;             // one per row crossing
  Object** column_nodes;          // one per column crossing (the block both live in)
  HeadingRecord* scratch;         // heading entries of one cell
  HeadingRecord* row_records;     // the root's and each crossing's node's records
  HeadingRecord* column_records;
  Object** duplicates;            // styles duplicated for this page, deleted when it ends
  int32_t scratch_count;
  int32_t duplicate_count;
  int32_t duplicate_capacity;
  int16_t row_heading_columns;
  int16_t column_heading_rows;
  int32_t cell_counter;           // reset at each page
  int32_t data_row_counter;
  int32_t last_row_span;          // of the last data row written
  uint8_t heading_open;           // the page's heading section is open
  uint8_t reserved[3];
};
