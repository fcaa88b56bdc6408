// The instance block of GENDOC.REPORT_VIEW, which a derived report view reads
// and extends, and the byte item its cells carry.
#pragma once
#include <cstdint>

#include "destinations/generic/include/report/heading_view_state.h"
#include "host/core/attribute.h"
#include "host/services/report_cell_view.h"
#include "yol/include/string_manager.h"

// Every level shares one block: the cell view's state comes first, then
// what both report views keep alike.
struct ReportViewData {
  ReportCellViewState cell;
  HeadingViewState heads;
  uint8_t first_page;
  uint8_t association_open;
  uint8_t reserved[2];
  const StyleRecord* caption_style;
  StringHandle continued;   // the continuation caption's text (message 207/53), made at first use
  Object** row_headings;    // per data row: the heading node that ends it (page pool; when cells need it)
  const HeadingRecord** column_headings;  // per data column: its nearest heading (page pool; when cells need it)
  Object* current_row;      // the heading node of the data row being written
  Object* contents;         // the adapter's contents list, a level of which a paged table opens
};

inline AttributeItem byte_attr(int16_t id, char value) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(value);
  return it;
}
