// The instance data of BI.VIEW, the base of the report-table views: after
// YOL.VIEW's fields, the report table's layout that `setup` reads and the
// crossing records of the rows being delivered. Subclasses in other modules
// read these fields; keep their order.
#pragma once
#include <cstdint>

#include "destinations/oda/include/view.h"

struct ColumnRecord;

// A crossing record of the report table's array (attribute 1109) is this many
// bytes; the report table owns its layout.
constexpr int32_t kCrossingRecordSize = 104;

struct BiViewData {
  ViewData view;
  int32_t class_levels;           // attribute 158 of the class information object (0 when none)
  int64_t record_count;           // crossing records of the current rows (0: not fetched yet)
  Object* row_crossing;           // report table 1107; null without a row axis
  Object* column_crossing;        // report table 1106
  Object* report_table;           // the object of the output's template field
  uint8_t* crossing_records;      // report table 1109
  uint8_t* first_record;          // the first crossing record of the current rows
  int32_t crossing_record_count;  // report table 1110
  int32_t row_positions;          // the row crossing's 1110
  int32_t column_positions;       // the column crossing's 1110
  void* row_headers;              // report table 2672: one entry per row position
  void* column_headers;           // report table 2671: one entry per column position
  ColumnRecord* columns;          // the data object's 331
  int32_t row_length;             // the data object's 335
  uint8_t transposed;             // the data object's scalar "transpose"
  uint8_t template_option;        // item 2384 of the report template's export_interface
};
