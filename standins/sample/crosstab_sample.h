// A crosstab as the frequency procedure hands it to a frequency view, for
// the self-test cases and the tests of the destinations' frequency views:
// the record, its options and statistic names, and a 2x3 table of Sex by Age
// (21 observations) with Region as a third variable, which a caller may make
// a controlling one. The record points into the object, so it is not copied.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "destinations/generic/include/report/crosstab_cube.h"
#include "host/core/attribute.h"

struct CrosstabSample {
  CrosstabSample() { reset(); }
  CrosstabSample(const CrosstabSample&) = delete;
  CrosstabSample& operator=(const CrosstabSample&) = delete;

  // The 2x3 table again, in place.
  void reset();
  // Points the record at the arrays again (after a caller resized them);
  // the work arrays start over: sums 0, expected values `stale_expected`.
  void point();
  // Variable v's levels, in level order.
  void set_levels(int v, std::vector<std::string> texts);
  // Variable v named and labelled (the texts outlive the sample), with its levels.
  CubeVariable variable(const char* name, const char* label, int v);
  // What a crosstab's template exports of it: the record,
  // the statistic names, the table's total, its flags and output number.
  void answer(int32_t count, AttributeItem* items);

  CrosstabOptions options;
  CrosstabCube record;
  CubeStatisticNames statistic_names;
  double total = 0;
  int32_t output_number = 1;
  double stale_expected = 0;  // what an earlier table left in the expected values
  std::array<std::vector<std::string>, 3> level_texts;
  std::array<std::vector<CubeLevelText>, 3> levels;
  std::array<CubeVariable, 3> variables;
  std::vector<double> counts, row_totals, column_totals, work_sums, work_expected;
  std::vector<int32_t> strata;
  std::vector<int64_t> current_levels;
};
