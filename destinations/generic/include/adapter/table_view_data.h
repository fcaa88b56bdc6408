// The instance block of GENDOC.TABLE_VIEW, which a derived table view extends.
#pragma once
#include <cstdint>

#include "destinations/oda/include/table_view.h"

struct GenTable;

struct GenTableViewData {
  TableViewData parent;
  int32_t table_started;  // startup has run for this view
  Object* document;       // 765 of the adapter
  int32_t extended;       // set by a subclass: cells carry descriptive texts, raw values and formats
  GenTable* table;
};
