// The instance block of GENDOC.BITABLE_VIEW, which a derived report-model
// table view reads and extends.
#pragma once
#include <cstdint>

#include "destinations/generic/include/report/heading_view_state.h"
#include "host/services/report_crossing_gen.h"
#include "report/include/cell_view.h"

// Every level shares one block: the report-model cell view's fields come
// first.
struct BitableViewData {
  CellViewData cell;
  Object* document;                 // the adapter's 765
  void* const* model;               // the table's report-model handle (the data's "GIXSHandle")
  Pool* page_pool;                  // the heading nodes and records of the cells
  const CrossingList* rows;         // the row dimension's crossings (null without one)
  const CrossingList* columns;      // the column dimension's crossings
  HeadingViewState heads;          // the duplicates: styles of merged cells
  int64_t* levels;                  // the current cell's level numbers, one per class level
  // The report table's options.
  int16_t row_layout;               // 954
  uint8_t keep_blank_labels;        // 1102
  uint8_t page_break_as_body;       // 1100
  uint8_t body_break_flag;          // table_start carries 371 = 4 (cleared by subclasses that always take the adapter's)
  uint8_t reserved[3];
  const StyleRecord* missing_style; // 1718
  StringHandle missing_text;        // 1114
  const StyleRecord* data_style;    // the template's 1138
  const uint8_t* row_level_flags;   // 2674
  const uint8_t* column_level_flags;// 2675
  int32_t heading_units;            // the template's 1081: 128 bytes of heading entries each
};
