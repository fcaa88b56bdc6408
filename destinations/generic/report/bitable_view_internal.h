// GENDOC.BITABLE_VIEW's block and the routines its method files share.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "destinations/generic/report/heading_record.h"
#include "host/attribute.h"
#include "host/report_crossing_gen.h"
#include "report/cell_view.h"
#include "report/model_access.h"

// Every level shares one block: the report-model cell view's fields come first.
struct BitableViewData {
  CellViewData cell;
  Object* document;                 // the adapter's 765
  void* const* model;               // the table's report-model handle (the data's "GIXSHandle")
  Pool* page_pool;                  // the heading nodes and records of the cells
  const CrossingList* rows;         // the row dimension's crossings (null without one)
  const CrossingList* columns;      // the column dimension's crossings
  Object* row_root;
  Object* column_root;
  Object** row_nodes;               // one per row crossing
  Object** column_nodes;            // one per column crossing
  HeadingRecord* scratch;           // heading entries of one cell
  HeadingRecord* row_records;
  HeadingRecord* column_records;
  int64_t* levels;                  // the current cell's level numbers, one per class level
  Object** duplicates;              // styles duplicated for merged cells, deleted after each page
  int32_t duplicate_count;
  int32_t duplicate_capacity;
  int32_t scratch_count;
  int16_t row_heading_columns;
  int16_t column_heading_rows;
  // The report table's options.
  int16_t row_layout;               // 954
  uint8_t keep_blank_labels;        // 1102
  uint8_t page_break_as_body;       // 1100
  uint8_t body_break_flag;          // table_start carries 371 = 4 (cleared by subclasses that always take the adapter's)
  uint8_t heading_open;
  uint8_t reserved[2];
  const StyleRecord* missing_style; // 1718
  StringHandle missing_text;        // 1114
  const StyleRecord* data_style;    // the template's 1138
  const uint8_t* row_level_flags;   // 2674
  const uint8_t* column_level_flags;// 2675
  int32_t cell_counter;             // reset for each page
  int32_t data_row_counter;
  int32_t last_row_span;
  int32_t heading_units;            // the template's 1081: 128 bytes of heading entries each
};

BitableViewData* bitable_view_data(Object* view);

// A report-model element as an item.
AttributeItem bitable_model_item(int16_t id, ModelRef element);

// A text of the view's string manager, at most 256 characters.
std::string bitable_string(const BitableViewData& d, int64_t handle);

// Writes one page (out_page), the data cells of one row and the row body.
Status bitable_out_page(Object* view, BitableViewData* d);
Status bitable_data_row(Object* view, BitableViewData* d, int32_t row_span);
Status bitable_row_dim(Object* view, BitableViewData* d);
Status bitable_row_header(Object* view, BitableViewData* d, Object* node, bool* wrote);
