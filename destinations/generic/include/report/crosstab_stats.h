// The statistics of a two-way frequency table, computed from the counts,
// margins and totals its producer exports (CrosstabCube): which statistics
// the request asks for, every value of each over the cells, the row and
// column totals and the grand total, the table's footnotes, and the digit
// count of a table number.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "destinations/generic/include/report/crosstab_cube.h"
#include "host/core/status.h"

namespace xstat {
constexpr int32_t n = 1;
constexpr int32_t expected = 2;
constexpr int32_t deviation = 3;
constexpr int32_t chi_square = 4;
constexpr int32_t pct_n = 5;         // of the grand total over every table of the request
constexpr int32_t page_pct_n = 6;    // of this table's total
constexpr int32_t row_pct_n = 7;
constexpr int32_t col_pct_n = 8;
constexpr int32_t cum_col_pct_n = 9;
}  // namespace xstat

// The statistics the cells show, in order.
std::vector<int32_t> crosstab_cell_statistics(const CrosstabCube& x);

// One value: row 0 is the column-total row, column 0 the row-total column,
// (0, 0) the grand total; levels count from 1 in the order shown.
struct CrosstabValue {
  int64_t row;
  int64_t column;
  int32_t statistic;
  double value;
};
using CrosstabSink = std::function<Status(const CrosstabValue&)>;

// Whether every index the statistics read lies inside the record's arrays.
Status crosstab_check(const CrosstabCube& x);

// Every value of one statistic, the cells row by row, then the row totals,
// the column totals and the grand total; a value the statistic does not have
// there is the record's blank value. The first failing put ends it.
Status crosstab_values(const CrosstabCube& x, double total, int32_t statistic, const CrosstabSink& put);

// The footnotes of the table: the count of observations with missing values
// when there are any, and for a table of no observations the sentence that
// says so.
std::vector<std::string> crosstab_footnotes(const CrosstabCube& x, double total);

// The decimal digits of x: the least k (1 to 98) with x / 10^k below 1; 0
// when there is none.
int32_t fresize3(double x);
