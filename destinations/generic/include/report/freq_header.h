// The header rows of a frequency table, written by the destinations'
// frequency views before the table's rows (their `pre_table`): the title row
// (with the controlling variables in a second row), then the row and column
// variables' headings and the column values; an empty table gets one row
// saying so instead.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/report/crosstab.h"
#include "host/classes/classes.h"

struct FreqHeader {
  Object* document = nullptr;  // receives the events
  Object* style = nullptr;     // the table's style element
  double total = 0;            // the table's total count
  std::string_view label;      // the table's label: the first header cell
  Object* heading = nullptr;   // the header cells' style element (none: the table's)
};

// Starts the table and writes its header rows from a copy of the record;
// the first failing event's status, else the last one's.
Status freq_header_rows(const FreqHeader& h, const CrosstabRecord& record);

// The frequency tables' messages (table 159).
namespace freqmsg {
constexpr int32_t frequency_missing = 75;
constexpr int32_t two_way_title = 77;
constexpr int32_t controlling = 79;
constexpr int32_t no_observations = 123;
constexpr int32_t title = 142;
constexpr int32_t total = 143;
}  // namespace freqmsg

// A message of the frequency tables with its substitutions; empty when the
// catalog has none.
std::string freq_message(int32_t number, const std::vector<std::string>& substitutions = {});
// A table's title: "Table of row by column" for a two-way table, else the
// numbered form; cut to 511 bytes.
std::string freq_table_title(int32_t dimensions, int32_t table_number, std::string_view row, std::string_view column);
