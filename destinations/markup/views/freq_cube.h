// The cube of one crosstab: the Columns, Rows and Measures dimensions, the
// four axes (column levels, column total, row levels by statistic, row total
// by the totals' statistics) and the four blocks of values (cells, row
// totals, column totals, grand totals), as tagset events on the document.
#pragma once
#include <array>
#include <map>
#include <string>

#include "destinations/generic/include/report/crosstab_cube.h"
#include "destinations/markup/views/cube_events.h"

class FreqCube {
 public:
  static constexpr int32_t kSlots = 9;

  // The record must have passed freq_cube_check.
  FreqCube(CubeEvents& events, const CrosstabCube& record, const CubeStatisticNames& names, double total);

  Status dimensions();  // Columns, Rows, Measures (fills the measure table)
  Status axes();
  Status values();      // the four value blocks; the work arrays are written

  int32_t measure_count() const { return measures_; }

 private:
  struct Slot {
    bool selected = false;
    bool totals = false;
    std::string name;  // unique name
    std::string label;
  };

  bool slot_exists(int32_t slot) const;
  void fill_measures();
  std::string_view level_text(bool columns, int64_t level) const;
  std::string member_name(std::string_view prefix, std::string_view text);
  Status level_dimension(bool columns);
  Status measures_dimension();
  Status column_axis();
  Status row_total_axis();
  Status row_axis();
  Status column_total_axis();
  Status cells();
  Status row_totals();
  Status column_totals();
  Status grand_totals();
  Status row_values(int64_t i, int32_t slot, bool expected_ready);
  CubeFormat count_format(double x) const;
  bool valid(int64_t i, int64_t j) const;
  int32_t totals_rowspan() const;

  CubeEvents& ev_;
  const CrosstabCube x_;  // a copy: the pointers still reach the procedure's arrays
  const CubeStatisticNames& names_;
  double total_;  // the table's total count N
  std::array<Slot, kSlots> slots_;
  int32_t measures_ = 0;
  std::string total_label_;
  std::map<std::string, std::string, std::less<>> keys_;  // level texts too long for a name -> their keys
};

// Whether every index the cube reads stays inside the record's arrays: 0, or
// a failure with its message logged.
Status freq_cube_check(const CrosstabCube& record);
// A text without leading and trailing blanks and with runs of blanks made
// one; a text of blanks only (or none) is one blank.
std::string cube_deblank(std::string_view text);
