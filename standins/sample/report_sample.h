// A small report table as the host's cell walk hands it to a report view,
// for the self-test cases and the tests of the destinations' report views:
// a column crossing (Sex by Mean unless the caller changes its terms), a row
// crossing (Age) and a page crossing (Region), one crossing cell of the mean
// (width 8, 2 decimals, in Data) and a page's values in position order.
// `lay_out` fills a view's state with it; the caller makes the view and
// changes what its case needs before or after.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "host/services/report_cell_view.h"

// A style record of the given name (cut to the record's room), no flags.
StyleRecord report_style_named(std::string_view name);

// A term of a crossing: its kind, label handle, class variable (or none)
// and the style of its label and values.
CrossingTerm report_term(int16_t type, int64_t label, const CrossingVariable* variable, const StyleRecord* style);

// Labels and variable names by handle: 1 "Sex", 2 "Age", 3 "Mean",
// 4 "Region", 5 "N", 6 one blank, 7 "Height", 8 "Group", 9 "Total";
// names 11 "sex", 12 "age", 13 "region", 14 "group", 15 "total".
std::string_view report_sample_label(const void* context, int64_t handle);
// Levels: Sex (level 1) 1 F, 2 M; Region (level 3) 1 East, 2 West; any
// other level (Age) its number.
std::string_view report_sample_level(const void* context, int16_t level_index, int64_t number);

struct ReportSample {
  // Class variables: name handle, level index.
  CrossingVariable sex{11, 1, {}}, age{12, 2, {}}, region{13, 3, {}};
  StyleRecord data = report_style_named("Data"), header = report_style_named("Header"),
              footer = report_style_named("Footer"), table_style = report_style_named("Table"),
              box = report_style_named("Box"), before = report_style_named("BeforeCaption"),
              after = report_style_named("AfterCaption"), missing = report_style_named("Missing");
  // The terms of each crossing, read when the table is laid out.
  std::vector<CrossingTerm> columns = {report_term(term_type::class_variable, 1, &sex, &header),
                                       report_term(term_type::statistic, 3, nullptr, &header)};
  int16_t column_levels = 3;
  CrossingTerm row_term = report_term(term_type::class_variable, 2, &age, &header);
  std::vector<CrossingTerm> page_terms = {report_term(term_type::class_variable, 4, &region, &header)};
  CrossingCell cell = first_cell();
  std::vector<ReportPendingValue> values = {{1.5, 0, 0}, {2.5, 1, 0}, {3.5, 2, 0}, {4.5, 3, 0}};

  // What the crossings are made of; kept here, as the view's state points in.
  CrossingTerm column_lead{}, row_lead{}, page_lead{};
  std::vector<const CrossingTerm*> column_elements, row_elements, page_elements;
  Crossing column_crossing{}, row_crossing{}, page_crossing{};
  const Crossing* column_list[1] = {&column_crossing};
  const Crossing* row_list[1] = {&row_crossing};
  const Crossing* page_list[1] = {&page_crossing};
  uint8_t no_sharing[1] = {0};
  int32_t maps[2] = {0, 0};
  int16_t widths[2] = {8, 8};

  ReportSample() = default;
  ReportSample(const ReportSample&) = delete;
  ReportSample& operator=(const ReportSample&) = delete;

  // Two data columns; two data rows with the row crossing, else one; the
  // page crossing when asked. The table's style, the box's ("Box"), missing
  // values as "-", the template's styles (the data style is the cell's own),
  // the sample's texts, and as many values as the data places.
  void lay_out(ReportCellViewState& c, bool rows, bool page, Pool* page_pool);

 private:
  static CrossingCell first_cell();
};
