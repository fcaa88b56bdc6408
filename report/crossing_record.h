// What the cell view reads of a crossing record of a report table (the
// table's attribute 1109 holds an array of them, kCrossingRecordSize bytes
// each). The report table owns the record and fills the rest of it.
#pragma once
#include <cstdint>

#include "report/bi_view.h"
#include "yol/include/string_manager.h"

// The value a crossing shows.
struct CrossingValue {
  StringHandle column_name;  // the value column of the data object
  uint8_t no_value;          // 1: the crossing has no cell
};

struct CrossingRecord {
  CrossingValue* value;
  int16_t* class_columns;      // the class levels (1-based) whose values place the cell
  int32_t class_column_count;
  uint8_t reserved[kCrossingRecordSize - 20];
};
static_assert(sizeof(CrossingRecord) == kCrossingRecordSize);
