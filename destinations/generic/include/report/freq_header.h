// The header rows of a frequency table, written by the destinations'
// frequency views before the table's rows (their `pre_table`): the title row
// (with the controlling variables in a second row), then the row and column
// variables' headings and the column values; an empty table gets one row
// saying so instead.
#pragma once
#include <string_view>

#include "destinations/generic/include/report/crosstab.h"
#include "host/classes.h"

struct FreqHeader {
  Object* document = nullptr;  // receives the events
  Object* style = nullptr;     // the table's style element
  double total = 0;            // the table's total count
  std::string_view label;      // the table's label: the first header cell
};

// Starts the table and writes its header rows from a copy of the record;
// the first failing event's status, else the last one's.
Status freq_header_rows(const FreqHeader& h, const CrosstabRecord& record);
