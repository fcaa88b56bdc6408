/*
 * Computes the statistics of one crosstab table from its count cube and hands them one value at a
 * time to a sink. crosstab_check has to pass first, since the other functions follow the record's
 * pointers and indexes without testing them. crosstab_cell_statistics then lists the statistics
 * the options ask for, and crosstab_values delivers one of them per call: cells, row totals,
 * column totals, grand total. Cumulative percents rely on running sums, partly kept in the
 * producer's own cumulative array, so values must be computed in row order after a reset. The
 * footnotes and the digit count stand apart from that pass.
 */
#include "destinations/generic/include/report/crosstab_stats.h"

#include <cmath>
#include <cstdio>

#include "destinations/generic/include/report/freq_header.h"
#include "host/core/log.h"

namespace {
constexpr int32_t kMostDigits = 98;

// The statistics of one table: the record, its total N and the grand total T
// of the request, and the blank value B.
class Table {
 public:
  // n_ is the base of expected counts and page percents, t_ that of the overall percent. b_ is
  // what a position gets when its statistic has no value there.
  Table(const CrosstabCube& x, double total) : x_(x), n_(total), t_(x.percent_base), b_(x.missing_value) {}

  // Levels count from 0 here, in the order shown.
  double count(int64_t i, int64_t j) const {
    const double offset = x_.missing_levels ? 0 : x_.cell_offset;
    // With stride 5 and offset 6, row 2 starts at 5 * 2 + 6 = 16 and its column 1 is counts[17].
    // When missing levels are shown the offset is dropped and the same cell is counts[11].
    const auto first = static_cast<int64_t>(static_cast<double>(x_.row_stride) * static_cast<double>(i) + offset);
    return x_.counts[first + j];
  }
  // A cell of levels that are not missing values (all are when those are not shown).
  bool statistics_cell(int64_t i, int64_t j) const {
    // Missing levels come first in both directions, so comparing with missing_rows and
    // missing_columns is enough to tell them apart.
    return !x_.missing_levels || (i >= x_.missing_rows && j >= x_.missing_columns);
  }
  bool missing_row(int64_t i) const { return x_.missing_levels && i < x_.missing_rows; }
  bool missing_column(int64_t j) const { return x_.missing_levels && j < x_.missing_columns; }
  // The expected count of a cell, computed from its own row and column
  // totals; none (false) when the table's total cannot divide.
  bool expected(int64_t i, int64_t j, double* e) const {
    // Row total 20, column total 30 and table total 100 give 30 * (20 / 100) = 6. With x_.values
    // set a negative total is refused as well as zero.
    if (n_ == 0 || (x_.values && n_ <= 0) || !statistics_cell(i, j)) return false;
    *e = x_.column_totals[j] * (x_.row_totals[i] / n_);
    return true;
  }
  // A whole of zero or below gives the blank value, while page_percent below refuses only a zero
  // total.
  double percent(double part, double whole, bool shown) const { return shown && whole > 0 ? 100 * part / whole : b_; }
  double page_percent(double part, bool shown) const { return shown && n_ != 0 ? 100 * part / n_ : b_; }

  // Not a pure lookup: the cumulative column percent adds to the running sums, so it must be asked
  // once per cell, with rows ascending.
  double cell(int32_t s, int64_t i, int64_t j) {
    const double n = count(i, j);
    const bool ok = statistics_cell(i, j);
    double e = 0;
    switch (s) {
      case xstat::n: return n;
      case xstat::expected: return expected(i, j, &e) ? e : b_;
      case xstat::deviation: return expected(i, j, &e) ? n - e : b_;
      // An empty row or column makes the expected count 0, and the extra test keeps it from being
      // divided by. A count of 9 against an expected 6 gives 3 * 3 / 6 = 1.5.
      case xstat::chi_square: return expected(i, j, &e) && e > 0 ? (n - e) * (n - e) / e : b_;
      case xstat::pct_n: return percent(n, t_, ok);
      case xstat::page_pct_n: return page_percent(n, ok);
      case xstat::row_pct_n: return percent(n, x_.row_totals[i], ok);
      case xstat::col_pct_n: return percent(n, x_.column_totals[j], ok);
      case xstat::cum_col_pct_n:
        // Returns before adding, so cells of missing levels stay out of the sum. Counts 10, 20, 10
        // in a column totalling 40 give 25, 75 and 100.
        if (!ok || x_.column_totals[j] <= 0) return b_;
        x_.cumulative[j] += n;
        return 100 * x_.cumulative[j] / x_.column_totals[j];
      default: return b_;
    }
  }
  double row_total(int32_t s, int64_t i) {
    const double r = x_.row_totals[i];
    const bool shown = !missing_row(i);
    switch (s) {
      case xstat::n: return shown ? r : b_;
      case xstat::pct_n: return percent(r, t_, shown);
      case xstat::page_pct_n: return page_percent(r, shown);
      case xstat::cum_col_pct_n:
        if (!shown) return b_;
        // Sums the rows shown so far, so rows must be asked in order. Row totals 10, 15, 25 of a
        // table total 50 give 20, 50 and 100.
        running_ += r;
        return page_percent(running_, true);
      default: return b_;
    }
  }
  double column_total(int32_t s, int64_t j) const {
    const double c = x_.column_totals[j];
    const bool shown = !missing_column(j);
    switch (s) {
      case xstat::n: {
        // The N of a missing column stays visible unless total_missing and the missing_totals
        // option are both set. Its percents below are blank in either case.
        const bool blanked = missing_column(j) && x_.total_missing && (x_.options->bytes[2] & cubeopt::missing_totals);
        return blanked ? b_ : c;
      }
      case xstat::pct_n: return percent(c, t_, shown);
      case xstat::page_pct_n: return page_percent(c, shown);
      default: return b_;
    }
  }
  double grand_total(int32_t s) const {
    switch (s) {
      case xstat::n: return n_;
      case xstat::pct_n: return percent(n_, t_, true);
      case xstat::page_pct_n: return 100;
      default: return b_;
    }
  }
  void clear_work() {
    // These zeros go into the producer's array through the copied pointer, so sums left by an
    // earlier statistic would otherwise carry over.
    for (int64_t j = 0; j < x_.columns; ++j) x_.cumulative[j] = 0;
    running_ = 0;
  }

 private:
  CrosstabCube x_;  // a copy: the pointers still reach the producer's arrays
  double n_, t_, b_;
  double running_ = 0;
};

Status bad_record(std::string_view why) {
  host_log(Severity::error, "The crosstab cannot be stored: " + std::string(why) + ".");
  return st::bad_item;
}
}  // namespace

// The result follows the order of the table below. The no_ bits switch a statistic off and the
// others switch one on, so options of all zero bits without counts_only give n, page, row and
// column percent. counts_only leaves at most n and the base percent.
std::vector<int32_t> crosstab_cell_statistics(const CrosstabCube& x) {
  const uint8_t* b = x.options->bytes;
  const bool limited = x.counts_only != 0;
  const struct {
    int32_t statistic;
    bool built;
  } order[] = {
      {xstat::n, !(b[1] & cubeopt::no_count)},
      {xstat::expected, !limited && (b[0] & cubeopt::expected)},
      {xstat::deviation, !limited && (b[1] & cubeopt::deviation)},
      {xstat::chi_square, !limited && (b[0] & cubeopt::cell_chi_square)},
      {xstat::pct_n, (b[3] & cubeopt::base_percent) != 0},
      {xstat::page_pct_n, !limited && !(b[1] & cubeopt::no_percent)},
      {xstat::row_pct_n, !limited && !(b[0] & cubeopt::no_row_percent)},
      {xstat::col_pct_n, !limited && !(b[1] & cubeopt::no_column_percent)},
      {xstat::cum_col_pct_n, !limited && (b[2] & cubeopt::cumulative_percent)},
  };
  std::vector<int32_t> out;
  for (const auto& o : order)
    if (o.built) out.push_back(o.statistic);
  return out;
}

Status crosstab_check(const CrosstabCube& x) {
  if (!x.options) return bad_record("it has no options");
  if (x.rows < 0 || x.columns < 0 || x.missing_rows < 0 || x.missing_columns < 0)
    return bad_record("a level count is negative");
  if (x.rows > 0 && !x.row_totals) return bad_record("the row totals are missing");
  if (x.columns > 0 && (!x.column_totals || !x.cumulative)) return bad_record("the column totals are missing");
  // A table without rows or columns has no cells, so its counts pointer may be null.
  if (x.rows == 0 || x.columns == 0) return 0;
  const double offset = x.missing_levels ? 0 : x.cell_offset;
  // Worked out in double so that large strides cannot overflow an integer. Both the first and the
  // last row start are tested, which also covers a negative stride: 3 rows of 4 columns with
  // stride 5 and offset 6 end at 16 + 4 = 20, so count_total must be at least 20.
  const double last = static_cast<double>(x.row_stride) * static_cast<double>(x.rows - 1) + offset;
  if (!x.counts || !std::isfinite(offset) || std::min(offset, last) < 0 ||
      std::max(offset, last) + static_cast<double>(x.columns) > static_cast<double>(x.count_total))
    return bad_record("a cell lies outside the counts");
  return 0;
}

// Levels are numbered from 1 for the sink and 0 stands for a total: {2, 0} is the second row's
// total and {0, 0} the grand total. The first failure from the sink ends the pass and is returned.
Status crosstab_values(const CrosstabCube& x, double total, int32_t statistic, const CrosstabSink& put) {
  Table t(x, total);
  t.clear_work();
  Status s = 0;
  // Rows form the outer loop because the cumulative percents build up down each column.
  for (int64_t i = 0; i < x.rows && !failed(s); ++i)
    for (int64_t j = 0; j < x.columns && !failed(s); ++j) s = put({i + 1, j + 1, statistic, t.cell(statistic, i, j)});
  for (int64_t i = 0; i < x.rows && !failed(s); ++i) s = put({i + 1, 0, statistic, t.row_total(statistic, i)});
  for (int64_t j = 0; j < x.columns && !failed(s); ++j) s = put({0, j + 1, statistic, t.column_total(statistic, j)});
  return failed(s) ? s : put({0, 0, statistic, t.grand_total(statistic)});
}

std::vector<std::string> crosstab_footnotes(const CrosstabCube& x, double total) {
  std::vector<std::string> notes;
  const bool checks_missing = (x.options->bytes[2] & cubeopt::missing_totals) != 0;
  // With the missing_totals option set, a zero total gets this note only if no frequency is
  // missing either.
  if (total == 0 && !x.values && !x.counts_only && (!checks_missing || x.frequency_missing == 0))
    notes.push_back(freq_message(freqmsg::no_observations) + " = 0");
  if (x.frequency_missing != 0) {
    char count[32];
    std::snprintf(count, sizeof count, "%.12g", x.frequency_missing);
    notes.push_back(freq_message(freqmsg::frequency_missing, {count}));
  }
  return notes;
}

// Counts the digits before the decimal point: 1234 falls below 1 after four divisions and gives 4.
// Values below 10, including 0 and negatives, give 1. A number too large for 98 digits, an
// infinity or a NaN gives 0.
int32_t fresize3(double x) {
  for (int32_t k = 1; k <= kMostDigits; ++k) {
    x /= 10.0;
    if (x < 1.0) return k;
  }
  return 0;
}
