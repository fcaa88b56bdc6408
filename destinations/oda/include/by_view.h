// The instance data of the root by view YOL.BY_VIEW, which the destinations'
// by views extend: the BY variables of the by-group data object and the
// by-line ("A=x B=3") built from the row last delivered (attribute 444).
#pragma once
#include <cstdint>

#include "destinations/oda/include/view.h"

struct ColumnRecord;

// One BY variable, in column order.
struct ByVariable {
  ColumnRecord* column;
  const char* name;
  int32_t name_length;
  const char* label;      // only with the host option LABEL
  int32_t label_length;
  int64_t format_handle;  // 0 when the column has no format
  int16_t default_width;  // the format's default width
  char* text_copy;        // a varying text of the current row, kept past its delivery
  int32_t text_capacity;
};

constexpr int32_t kByLineRoom = 512;

struct ByViewData {
  ViewData view;
  ByVariable* by_vars;
  int32_t by_count;                  // 768
  char byline_text[kByLineRoom];
  int32_t line_room;                 // 512
  int32_t byline_length;             // 444: the by-line is byline_text[0, byline_length)
  const uint8_t* current_row;        // the row last delivered: a copy the view keeps, since
                                     // the data object reuses its buffer and texts
  uint8_t* row_copy;
  int32_t row_length;
  int32_t prepared_count;            // entries of by_vars
};
