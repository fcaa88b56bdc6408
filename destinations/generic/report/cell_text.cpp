// Report cell texts: see cell_text.h.
#include "destinations/generic/report/cell_text.h"

#include <algorithm>
#include <array>

#include "host/core/narrowing.h"
#include "host/services/pvalue.h"
#include "host/services/format_missing.h"
#include "host/formats/format_names.h"
#include "host/formats/format_values.h"
#include "hostcm/strings.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kWidestField = 32;      // the numeric formatter's widest field
constexpr int32_t kFormatTextSize = 45;   // a format text with its width and decimals

// Strips blanks only, not tabs. The result is a view into the caller's text, so it is usable only
// as long as that text lives.
std::string_view trim_right(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}
std::string_view trim(std::string_view s) {
  s = trim_right(s);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

bool is_count(int64_t code) { return code == statistic::count || code == statistic::count_percent; }

// Formats the value into the field as a present value would be (step 2 of a
// data value): the p-value routine for probabilities, else the format.
Status format_field(TaskContext* context, double value, const CrossingCell& cell, std::string* field) {
  const FormatRecord& f = cell.format;
  const int64_t code = report_statistic(cell);
  // The test uses the code from report_statistic, not the raw cell code. The p-value branch also
  // never answers bad_width: a width above 32 is clamped and one below 1 falls back to six
  // characters.
  if (code == statistic::probability || code == statistic::probability_two_sided) {
    const int32_t width = std::min<int32_t>(f.width, kWidestField);
    // At least six bytes are set aside whatever the width, because a width of 0 or below still
    // leaves a six-character text.
    field->assign(static_cast<size_t>(std::max(width, 6)), ' ');
    Status s = zpvalue(value, width, f.decimals, field->data());
    // Cuts the buffer back to the width: width 4 started with six bytes and keeps 4, width 0 keeps
    // 6, and width 40 was already clamped to 32.
    field->resize(static_cast<size_t>(width > 2 ? width : width <= 0 ? 6 : width));
    return s;
  }
  // Must come before the assign below, where a negative width cast to size_t would ask for a huge
  // string.
  if (f.width < 1 || f.width > kWidestField) return fmtst::bad_width;
  field->assign(static_cast<size_t>(f.width), ' ');
  FormatRequest request;
  request.width = f.width;
  // Since the code is already mapped, a count under a modifier arrives as a weighted count and
  // keeps its decimals. A plain count with 2 decimals and counts_without_decimals set is formatted
  // with 0.
  request.decimals = is_count(code) && cell.counts_without_decimals ? 0 : f.decimals;
  // The request holds pointers to the local value and to the field's buffer, so the field must not
  // be resized before the formatter returns.
  request.value = &value;
  request.out = field->data();
  request.out_length = f.width;
  request.context = context;
  return f.handle > 0 ? xffmt(f.handle, &request) : zfmt(&request);
}
}  // namespace

std::string_view report_missing_text(std::string_view text) { return text.substr(0, kMissingTextLimit); }

int64_t report_statistic(const CrossingCell& cell) {
  if (!cell.modifier) return cell.statistic;
  if (cell.statistic == statistic::count) return statistic::weighted_count;
  if (cell.statistic == statistic::count_percent) return statistic::weighted_count_percent;
  return cell.statistic;
}

// For example, -3 gives "E" with 3 and 85 gives "D" with 5.
bool report_coded_format_name(int32_t code, ReportFormatName* out) {
  if (code < 0)
    *out = {"E", -code};
  else if (code >= 80 && code <= 90)
    *out = {"D", code - 80};
  else if (code == 98)
    *out = {"D", 3};
  else if (code == 99)
    *out = {"BEST", 99};
  else
    return false;
  return true;
}

Status report_format_name(TaskContext* context, const FormatRecord& format, ReportFormatName* out) {
  const int32_t code = format.decimals;
  if (!report_coded_format_name(code, out)) {
    std::array<char, kFormatTextSize> text{};
    int32_t position = 0;
    // A handle of 0 or below is passed as -1. The position starts at 0 and is read afterwards as
    // the length of the text.
    Status s = yolv::yolcrtf(context, format.handle > 0 ? format.handle : -1, format.width, code, text.data(), &position);
    if (failed(s)) return s;
    // Bounds the length before the text is copied out of the 45-byte array, so at most 44
    // characters are accepted.
    if (position < 0 || position >= kFormatTextSize) return fmtst::bad_request;
    *out = {std::string(text.data(), static_cast<size_t>(position)), code};
  }
  return 0;
}

Status report_value_text(TaskContext* context, double value, const CrossingCell& cell, std::string_view missing_text,
                         std::string* out) {
  const char missing = host_missing_char(value);
  if (!missing) return format_field(context, value, cell, out);
  const char* name = cell.format.handle > 0 ? xfrshow(context, cell.format.handle) : nullptr;
  // No format at all is no user format either: the default numeric form shows it.
  Status lookup = cell.format.handle > 0 ? (name ? yfubfmt(name, kFormatNameLength, 'F') : 0) : fmtst::not_found;
  if (lookup != fmtst::not_found) {
    out->assign(report_missing_text(missing_text));
    return 0;
  }
  std::string field;
  Status s = format_field(context, value, cell, &field);
  if (failed(s)) return s;
  // Justifying first puts the content at the front, so one character can be compared: "    ."
  // becomes ".    " with content length 1, and a match with the missing character is replaced by
  // missing_text, which is not padded to the width.
  const int32_t content = wzstjus(field.data(), size32(field.size()), 'L');
  if (content == 1 && field[0] == missing)
    out->assign(report_missing_text(missing_text));
  else
    *out = std::move(field);
  return 0;
}

// Two passes, because statistic and analysis labels go first wherever they stand in the crossing.
// "Mean", "Height" and class "Sex" at level "F" give "Mean of Height for Sex F".
std::string report_page_heading(std::span<const PageHeadingTerm> elements) {
  std::string_view statistic_label, analysis_label;
  for (const PageHeadingTerm& e : elements) {
    if (e.type == term_type::statistic) statistic_label = trim_right(e.label);
    if (e.type == term_type::analysis_variable) analysis_label = trim_right(e.label);
  }
  std::string text;
  if (!statistic_label.empty()) {
    text.append(statistic_label).append(" ");
    if (!analysis_label.empty()) text.append("of ").append(analysis_label);
  } else {
    text.append(analysis_label);
  }
  bool first = true;
  for (const PageHeadingTerm& e : elements) {
    if (e.type != term_type::class_variable) continue;
    if (!first) text.append(", ");
    else if (!text.empty()) text.append(" for ");
    first = false;
    const std::string_view label = trim(e.label);
    text.append(label);
    if (e.has_level) {
      // The blank is written only after a label, so a class variable with an empty label shows its
      // level text alone.
      if (!label.empty()) text.append(" ");
      text.append(trim(e.level_text));
    }
  }
  return text;
}
