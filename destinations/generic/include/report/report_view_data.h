// The instance block of GENDOC.REPORT_VIEW, which a derived report view reads
// and extends, and the byte item its cells carry.
#pragma once
#include <cstdint>

#include "host/attribute.h"
#include "host/report_cell_view.h"
#include "yol/include/string_manager.h"

struct HeadingRecord;

// Every level shares one block: the cell view's state comes first.
struct ReportViewData {
  ReportCellViewState cell;
  Object* row_root;
  Object* column_root;
  Object** row_nodes;       // one per row crossing
  Object** column_nodes;    // one per column crossing
  HeadingRecord* scratch;   // heading entries of one cell
  HeadingRecord* row_records;     // the root's and each crossing's node's records
  HeadingRecord* column_records;
  int32_t scratch_count;
  int16_t row_heading_columns;
  int16_t column_heading_rows;
  int32_t cell_counter;     // reset at each page
  int32_t data_row_counter;
  int32_t last_row_span;    // of the last data row written
  uint8_t first_page;
  uint8_t association_open;
  uint8_t heading_open;
  uint8_t reserved;
  const StyleRecord* caption_style;
  StringHandle continued;   // the continuation caption's text (message 207/53), made at first use
  Object** row_headings;    // per data row: the heading node that ends it (page pool; when cells need it)
  const HeadingRecord** column_headings;  // per data column: its nearest heading (page pool; when cells need it)
  Object* current_row;      // the heading node of the data row being written
  Object** duplicates;      // styles duplicated for this page, deleted when it ends
  int32_t duplicate_count;
  int32_t duplicate_capacity;
  Object* contents;         // the adapter's contents list, a level of which a paged table opens
};

inline AttributeItem byte_attr(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(value);
  return it;
}
