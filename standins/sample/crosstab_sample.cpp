/*
 * Builds a small crosstab whose record holds raw pointers into the sample's own vectors. A reset
 * fills levels, variables, counts and totals, then ends by aiming the record at the arrays. The
 * answers hand out addresses inside the sample, so it must outlive whoever reads them.
 */
#include "standins/sample/crosstab_sample.h"

#include <cstring>
#include <utility>

#include "host/formats/format_values.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"

void CrosstabSample::reset() {
  options = CrosstabOptions{};
  record = CrosstabCube{};
  const char* names[10] = {"Frequency", "Expected", "Deviation", "Cell Chi-Square", "Tot Pct",
                           "Percent",   "Col Pct",  "Row Pct",   "Cum Col Pct",     "Total"};
  for (int k = 0; k < 10; ++k) {
    // Names are padded with blanks and carry no terminator, so each must fit in kCubeNameWidth.
    std::memset(statistic_names[k], ' ', kCubeNameWidth);
    std::memcpy(statistic_names[k], names[k], std::strlen(names[k]));
  }
  set_levels(0, {"F", "M"});
  set_levels(1, {"10", "20", "30"});
  set_levels(2, {"North", "South"});
  variables[0] = variable("Sex", "Gender", 0);
  variables[1] = variable("Age", "", 1);
  variables[2] = variable("Region", "", 2);
  // Counts run row by row: 1+2+3 = 6 and 4+5+6 = 15 are the row totals, 1+4, 2+5 and 3+6 the
  // column totals, 21 the sum.
  counts = {1, 2, 3, 4, 5, 6};
  row_totals = {6, 15};
  column_totals = {5, 7, 9};
  record.variables = variables.data();
  record.variable_total = 3;
  record.options = &options;
  record.print_labels = 1;
  record.table_number = 1;
  record.row_stride = 3;
  record.rows = 2;
  record.columns = 3;
  record.missing_value = host_missing_value('.');
  record.percent_base = 21;
  strata = {2};
  current_levels = {0, 2};
  record.strata = strata.data();
  record.current_levels = current_levels.data();
  total = 21;
  point();
}

// Rows, columns, stride and the grand total do not follow the vectors; a caller that resizes the
// table sets them itself.
void CrosstabSample::point() {
  record.counts = counts.data();
  record.count_total = static_cast<int64_t>(counts.size());
  record.row_totals = row_totals.data();
  record.column_totals = column_totals.data();
  work_sums.assign(column_totals.size(), 0);
  work_expected.assign(column_totals.size(), stale_expected);
  record.cumulative = work_sums.data();
  record.expected = work_expected.data();
}

void CrosstabSample::set_levels(int v, std::vector<std::string> texts) {
  level_texts[v] = std::move(texts);
  levels[v].clear();
  // Each entry points at characters held in level_texts, so the texts are moved into place first.
  for (const std::string& t : level_texts[v]) levels[v].push_back({size32(t.size()), t.data()});
  // Taken after the last push_back, since growth can move the array.
  variables[v].levels = levels[v].data();
  variables[v].level_count = size32(levels[v].size());
}

CubeVariable CrosstabSample::variable(const char* name, const char* label, int v) {
  CubeVariable out;
  out.name = name;
  out.name_length = static_cast<int16_t>(std::strlen(name));
  out.label = label;
  out.label_length = static_cast<int16_t>(std::strlen(label));
  out.levels = levels[v].data();
  out.level_count = size32(levels[v].size());
  return out;
}

void CrosstabSample::answer(int32_t count, AttributeItem* items) {
  // Items with other ids keep the value they came with.
  for (int32_t i = 0; i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id == attr::crosstab_record) it.v.ptr = &record;
    else if (it.id == attr::statistic_names) it.v.ptr = &statistic_names;
    else if (it.id == attr::table_total) it.v.d = total;
    else if (it.id == attr::crosstab_flags) it.v.i32 = 0;
    else if (it.id == attr::output_number) it.v.i32 = output_number;
  }
}
