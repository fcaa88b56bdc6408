// The texts of report table cells: a data value's text by its statistic and
// format, the format name a cell announces by its decimals code, the
// missing-value text, and the page heading.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/services/report_records.h"
#include "host/core/status.h"

struct TaskContext;

// The longest missing-value text a table shows; a longer one is cut.
constexpr size_t kMissingTextLimit = 256;
std::string_view report_missing_text(std::string_view text);

// The format a data cell announces, from its decimals code: below 0 "E" with
// -code decimals; 80..90 "D" with code - 80; 98 "D" with 3; 99 "BEST"
// (decimals stay 99); any other code the format text of the handle at the
// width (the default numeric format when the handle is 0).
struct ReportFormatName {
  std::string name;
  int32_t decimals = 0;
};
Status report_format_name(TaskContext* context, const FormatRecord& format, ReportFormatName* out);
// The coded forms alone: false (and `out` untouched) for any other code.
bool report_coded_format_name(int32_t code, ReportFormatName* out);

// The statistic a cell's code stands for: the counts under a modifier are
// the weighted counts.
int64_t report_statistic(const CrossingCell& cell);

// A data value's text, the whole field of the cell's format width:
// probability statistics as p-values (width at most 32), counts without
// decimals when the cell says so, anything else through its format (or the
// default numeric format). A missing value whose format is no user format
// and that formats as its own missing character alone shows `missing_text`
// instead (so does a missing value under a user format); any other missing
// value shows its formatted text, left-justified. A format width below 1 or
// above the field the host formats answers fmtst::bad_width.
Status report_value_text(TaskContext* context, double value, const CrossingCell& cell, std::string_view missing_text,
                         std::string* out);

// One element of a page crossing, as the page heading reads it: its term
// type and label, and for a class variable with levels the current level's
// formatted text.
struct PageHeadingTerm {
  int16_t type = 0;          // term_type
  std::string_view label;    // as stored (trailing or leading blanks allowed)
  bool has_level = false;
  std::string_view level_text;
};
// "Statistic of Analysis for Class Level, Class Level": the last statistic
// label and a blank, then "of " and the last analysis label when there is
// one (without a statistic label the analysis label alone); then each class
// variable, " for " before the first when anything was written and ", "
// before each later one, as its label and, after a blank, its level text.
std::string report_page_heading(std::span<const PageHeadingTerm> elements);
