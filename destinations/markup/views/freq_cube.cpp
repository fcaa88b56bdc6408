/*
 * Checks a crosstab record and writes it as a cube: first the dimensions with their members, then
 * the axes that arrange those members, then four blocks of values that refer to the axes by name.
 * The check must pass first, because the writing methods index the record's arrays without testing
 * them again. The dimensions must come before axes and values, since they fill the slot table and
 * the measure count that both read. Event results are mostly dropped in between: the event writer
 * holds on to the first failure, and the last call of each method returns it.
 */
#include "destinations/markup/views/freq_cube.h"

#include <bit>
#include <cmath>
#include <string>

#include "destinations/markup/tables/cell_raw.h"
#include "host/core/ids.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "yol/include/tagset_vocabulary.h"

namespace {
constexpr int32_t kNameRoom = kCubeNameWidth;  // a level text longer than this is named by a key
// The entry after the nine statistic labels, 0 to 8.
constexpr int32_t kTotalName = 9;
// The label of each slot in the statistic-name table: row and column percent change places.
constexpr int32_t kSlotLabel[FreqCube::kSlots] = {0, 1, 2, 3, 4, 5, 7, 6, 8};
// Decimals of 99 make the event writer name the format BEST; percents are 7 wide with 2 decimals.
constexpr CubeFormat kBest6{6, 99, 0}, kBest7{7, 99, 0}, kPercent{7, 2, 0};
// The first whole number with seven digits, one more than the narrower format can hold.
constexpr double kBest7From = 1000000;
// Members and axes refer to the totals by these exact texts, so both sides must use the same
// constants.
constexpr std::string_view kColumnTotal = "[Columns].[Total]", kRowTotal = "[Rows].[Total]";

std::string_view without_trailing_blanks(std::string_view s) {
  const size_t last = s.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// The view covers the entry's full fixed width, so callers trim or squeeze the blanks themselves.
std::string_view name_text(const CubeStatisticNames& names, int32_t index) {
  return std::string_view(names[index], kCubeNameWidth);
}

bool missing(double x) { return markup_missing_letter(x) != 0; }

// 999999 keeps width 6 and 1000000 gets width 7; missing values and negative numbers stay at 6.
CubeFormat best_for(double x) { return !missing(x) && x >= kBest7From ? kBest7 : kBest6; }

Status bad_record(std::string_view why) {
  host_log(Severity::error, "The crosstab cannot be written as a cube: " + std::string(why) + ".");
  return st::bad_item;
}

// The item of a text variable.
AttributeItem text(int16_t id, std::string_view s) { return item_text(id, s); }
}  // namespace

// Drops blanks at both ends and squeezes inner runs to one: "  Row   Pct " becomes "Row Pct". A
// text with nothing left becomes a single blank, so the result is not empty.
std::string cube_deblank(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out.push_back(c);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? std::string(" ") : out;
}

// Tests everything the writer later indexes or divides up by level, and stops at the first fault
// with a logged reason. Arrays are required only when there are rows or columns that would read
// them, so an empty table passes without them.
Status freq_cube_check(const CrosstabCube& x) {
  if (!x.options || !x.variables) return bad_record("it has no options or no variables");
  if (x.rows < 0 || x.columns < 0 || x.missing_rows < 0 || x.missing_columns < 0)
    return bad_record("a level count is negative");
  for (int64_t v : {x.row_variable, x.column_variable})
    if (v < 0 || v >= x.variable_total) return bad_record("a variable number is out of range");
  // Levels hold the missing ones first. With 2 missing and 3 shown, 5 levels are needed when the
  // missing ones are hidden, because reading starts after them; when they are displayed they are
  // already among the 3.
  const auto levels_fit = [&](int64_t v, int64_t skipped, int64_t shown) {
    const CubeVariable& var = x.variables[v];
    return (shown == 0 || var.levels) && (x.missing_levels ? 0 : skipped) + shown <= var.level_count;
  };
  if (!levels_fit(x.row_variable, x.missing_rows, x.rows) || !levels_fit(x.column_variable, x.missing_columns, x.columns))
    return bad_record("a variable has fewer levels than the table shows");
  if (x.rows > 0 && (!x.row_totals)) return bad_record("the row totals are missing");
  if (x.columns > 0 && (!x.column_totals || !x.cumulative || !x.expected))
    return bad_record("the column totals or the work arrays are missing");
  // Cell positions are linear in the row, so testing the first and last row covers those between,
  // and taking both minimum and maximum also covers a negative stride. With stride 4, 3 rows, 4
  // columns and offset 0 the last row starts at 8 and the counts must hold 12. The offset must be
  // finite because comparisons with NaN are false and would let it through.
  if (x.rows > 0 && x.columns > 0) {
    const double offset = x.missing_levels ? 0 : x.cell_offset;
    const double first = offset, last = static_cast<double>(x.row_stride) * static_cast<double>(x.rows - 1) + offset;
    if (!x.counts || !std::isfinite(offset) || std::min(first, last) < 0 ||
        std::max(first, last) + static_cast<double>(x.columns) > static_cast<double>(x.count_total))
      return bad_record("a cell lies outside the counts");
  }
  // Controlling variables matter only beyond the row and column variable.
  if (x.variable_count > 2 && x.strata_count > 0) {
    if (!x.strata || !x.current_levels) return bad_record("the controlling variables are missing");
    for (int32_t k = 0; k < x.strata_count; ++k) {
      const int32_t v = x.strata[k];
      if (v < 0 || v >= x.variable_total) return bad_record("a controlling variable is out of range");
      // Current levels count from 1, and the entry for stratum k sits at k + 1.
      const int64_t level = x.current_levels[k + 1];
      if (level < 1 || level > x.variables[v].level_count || !x.variables[v].levels)
        return bad_record("a controlling variable's level is out of range");
    }
  }
  return 0;
}

// The total is the N behind total percents, expected counts and the grand total.
FreqCube::FreqCube(CubeEvents& events, const CrosstabCube& record, const CubeStatisticNames& names, double total)
    : ev_(events), x_(record), names_(names), total_(total), total_label_(without_trailing_blanks(name_text(names, kTotalName))) {}

// The count exists in every table, even when its cells are not displayed, because its totals are
// still written. Slots 1 to 4 and 8 are there when their option is set; 5, 6 and 7 are there
// unless an option suppresses them.
bool FreqCube::slot_exists(int32_t slot) const {
  const uint8_t* b = x_.options->bytes;
  if (slot == 0) return true;
  if (x_.counts_only) return false;
  switch (slot) {
    case 1: return b[0] & cubeopt::expected;
    case 2: return b[1] & cubeopt::deviation;
    case 3: return b[0] & cubeopt::cell_chi_square;
    case 4: return b[3] & cubeopt::base_percent;
    case 5: return !(b[1] & cubeopt::no_percent);
    case 6: return !(b[0] & cubeopt::no_row_percent);
    case 7: return !(b[1] & cubeopt::no_column_percent);
    default: return b[2] & cubeopt::cumulative_percent;
  }
}

// The level counts from 0 among the displayed ones. With 2 missing rows hidden, level 0 is the
// variable's entry 2.
std::string_view FreqCube::level_text(bool columns, int64_t level) const {
  const CubeVariable& v = x_.variables[columns ? x_.column_variable : x_.row_variable];
  const int64_t skipped = x_.missing_levels ? 0 : columns ? x_.missing_columns : x_.missing_rows;
  return v.levels[skipped + level].view();
}

// A long text gets a key that is the same wherever the text is named in this
// crosstab and on every run: its order among the long texts.
std::string FreqCube::member_name(std::string_view prefix, std::string_view text) {
  std::string part;
  // The length is measured before blanks are squeezed, so padding counts towards the limit.
  if (size32(text.size()) <= kNameRoom) {
    part = cube_deblank(text);
  } else {
    auto hit = keys_.find(text);
    // The number is the map's size before the insertion plus one: the first long text becomes
    // "key1", the next new one "key2".
    if (hit == keys_.end()) hit = keys_.emplace(std::string(text), "key" + std::to_string(keys_.size() + 1)).first;
    part = hit->second;
  }
  // The prefix ends in an opening bracket, which is closed here.
  return std::string(prefix) + part + "]";
}

// Writes a two-level hierarchy: the total at depth 0 and the variable's levels below it, each
// naming the total as its parent. Columns and rows differ only in names and in which variable and
// count they read.
Status FreqCube::level_dimension(bool columns) {
  const int64_t variable = columns ? x_.column_variable : x_.row_variable;
  const CubeVariable& v = x_.variables[variable];
  const std::string dim = columns ? "Columns" : "Rows";
  const std::string hierarchy = dim + " Hierarchy", prefix = "[" + dim + "].[All Values].[";
  const std::string_view first = columns ? "All Col Values" : "Total", total = columns ? kColumnTotal : kRowTotal;
  // A variable without a label is labelled with its name.
  const std::string_view label = v.label_view().empty() ? v.name_view() : v.label_view();
  ev_.start(tev::Dimension, {text(attr::name, dim)});
  ev_.start(tev::Hierarchy, {text(attr::name, hierarchy)});
  ev_.start(tev::Levels);
  ev_.empty(tev::Level, {item_i32(attr::below, 0), text(attr::name, first)});
  ev_.empty(tev::Level, {item_i32(attr::below, 1), text(attr::label, label), text(attr::name, v.name_view())});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  ev_.empty(tev::Member, {text(attr::label, total_label_), text(attr::node_level, first), text(attr::name, total)});
  const int64_t count = columns ? x_.columns : x_.rows;
  // Stopping at a failure only saves work, as later events would not be sent anyway.
  for (int64_t k = 0; k < count && !failed(ev_.status()); ++k) {
    const std::string_view level = level_text(columns, k);
    const std::string shown = cube_deblank(level), name = member_name(prefix, level);
    ev_.empty(tev::Member, {text(attr::label, shown), text(attr::node_level, v.name_view()), text(attr::name, name),
                            text(attr::parent_member, total)});
  }
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// Rebuilds the slot table that the axes and value blocks share. An empty name marks a statistic
// that does not exist; selected means it has a row in each row level, and totals means it has a
// row under the table.
void FreqCube::fill_measures() {
  measures_ = 0;
  for (int32_t s = 0; s < kSlots; ++s) {
    Slot& slot = slots_[static_cast<size_t>(s)];
    slot = Slot{};
    if (!slot_exists(s)) continue;
    const std::string_view label = name_text(names_, kSlotLabel[s]);
    slot.label = std::string(without_trailing_blanks(label));
    slot.name = "[Measures].[" + cube_deblank(label) + "]";
    slot.totals = s == 0 || s == 4 || s == 5;
    // Only the count can exist without being selected, when the option to hide it is set.
    slot.selected = s != 0 || !(x_.options->bytes[1] & cubeopt::no_count);
    if (slot.selected) ++measures_;
  }
}

Status FreqCube::measures_dimension() {
  fill_measures();
  ev_.start(tev::Dimension, {text(attr::name, "Measures")});
  ev_.start(tev::Hierarchy, {text(attr::name, "Measures Hierarchy")});
  ev_.start(tev::Levels);
  ev_.empty(tev::Level, {item_i32(attr::below, 0), text(attr::name, "Measures")});
  ev_.finish(tev::Levels);
  ev_.start(tev::Members);
  for (int32_t s = 0; s < kSlots; ++s) {
    const Slot& slot = slots_[static_cast<size_t>(s)];
    // Existing slots are listed even if not selected: the column totals axis still names a hidden
    // count.
    if (slot.name.empty()) continue;
    ev_.empty(tev::Member, {text(attr::label, slot.label), text(attr::node_level, "Measures"), text(attr::name, slot.name),
                            text(attr::data_encoding, "Base64")});
  }
  ev_.finish(tev::Members);
  ev_.finish(tev::Hierarchy);
  return ev_.finish(tev::Dimension);
}

// Measures come last, and writing them fills the slot table, so this must run before axes() and
// values().
Status FreqCube::dimensions() {
  level_dimension(true);
  level_dimension(false);
  return measures_dimension();
}

// ---- axes ----

Status FreqCube::column_axis() {
  ev_.start(tev::Axis, {text(attr::name, "ColumnAxis"), text(attr::value_type, "ColumnAxis")});
  ev_.start(tev::Tuples);
  for (int64_t j = 0; j < x_.columns && !failed(ev_.status()); ++j) {
    // The same text gives the same name as in the dimension, including its key if it is long.
    const std::string name = member_name("[Columns].[All Values].[", level_text(true, j));
    ev_.start(tev::Tuple);
    ev_.empty(tev::Member, {text(attr::name, name), text(attr::member_dimension, "Columns"),
                            cube_byte_item(attr::horizontal_justify, 'r')});
    ev_.finish(tev::Tuple);
  }
  ev_.finish(tev::Tuples);
  return ev_.finish(tev::Axis);
}

// A single tuple across the top: the one column in which the total of each row stands.
Status FreqCube::row_total_axis() {
  ev_.start(tev::Axis, {text(attr::name, "RowTotals"), text(attr::value_type, "ColumnAxis")});
  ev_.start(tev::Tuples);
  ev_.start(tev::Tuple);
  ev_.empty(tev::Member, {text(attr::name, kColumnTotal), text(attr::member_dimension, "Columns"),
                          item_i32(attr::cell_row_span, 2), cube_byte_item(attr::vertical_justify, 'b'),
                          cube_byte_item(attr::horizontal_justify, 'r')});
  ev_.finish(tev::Tuple);
  ev_.finish(tev::Tuples);
  return ev_.finish(tev::Axis);
}

// One tuple for each row level and selected slot, in slot order; cells() and row_totals() send
// their rows in this same order. With 3 levels and 4 measures that makes 12 tuples, and each
// level's member spans 4.
Status FreqCube::row_axis() {
  ev_.start(tev::Axis, {text(attr::name, "RowAxis"), text(attr::value_type, "RowAxis")});
  ev_.start(tev::Tuples);
  for (int64_t i = 0; i < x_.rows && !failed(ev_.status()); ++i) {
    const std::string name = member_name("[Rows].[All Values].[", level_text(false, i));
    for (const Slot& slot : slots_) {
      if (!slot.selected) continue;
      ev_.start(tev::Tuple);
      ev_.empty(tev::Member, {text(attr::name, name), text(attr::member_dimension, "Rows"),
                              item_i32(attr::cell_row_span, measures_), cube_byte_item(attr::horizontal_justify, 'r')});
      ev_.empty(tev::Member, {text(attr::member_dimension, "Measures"), text(attr::name, slot.name)});
      ev_.finish(tev::Tuple);
    }
  }
  ev_.finish(tev::Tuples);
  return ev_.finish(tev::Axis);
}

// From 1 to 3: the count row is always there, and each of the two percents adds one. It must agree
// with the rows sent by column_totals() and grand_totals().
int32_t FreqCube::totals_rowspan() const { return 1 + (slots_[4].selected ? 1 : 0) + (slots_[5].selected ? 1 : 0); }

Status FreqCube::column_total_axis() {
  ev_.start(tev::Axis, {text(attr::name, "ColumnTotals"), text(attr::value_type, "RowAxis")});
  ev_.start(tev::Tuples);
  for (const Slot& slot : slots_) {
    // Tests totals rather than selected, so the count keeps its total row even when its cells are
    // hidden.
    if (!slot.totals) continue;
    ev_.start(tev::Tuple);
    ev_.empty(tev::Member, {text(attr::name, kRowTotal), text(attr::member_dimension, "Rows"),
                            item_i32(attr::cell_row_span, totals_rowspan()), cube_byte_item(attr::horizontal_justify, 'l')});
    ev_.empty(tev::Member, {text(attr::member_dimension, "Measures"), text(attr::name, slot.name)});
    ev_.finish(tev::Tuple);
  }
  ev_.finish(tev::Tuples);
  return ev_.finish(tev::Axis);
}

// The names given to these four axes are the ones the value blocks refer to.
Status FreqCube::axes() {
  column_axis();
  row_total_axis();
  row_axis();
  return column_total_axis();
}

// ---- values ----

CubeFormat FreqCube::count_format(double x) const { return x_.options->user_format ? x_.options->format : best_for(x); }

// When missing levels are displayed they come first, so a cell in the first missing rows or
// columns is not valid: it shows its count, but its other statistics are missing. When they are
// hidden every cell is valid.
bool FreqCube::valid(int64_t i, int64_t j) const {
  return !x_.missing_levels || (i >= x_.missing_rows && j >= x_.missing_columns);
}

// One statistic of row i. The expected counts hold this row's only when they
// were computed for it; otherwise the statistics built on them are missing,
// never what an earlier row or table left in the array.
Status FreqCube::row_values(int64_t i, int32_t slot, bool expected_ready) {
  const double M = x_.missing_value, N = total_, B = x_.percent_base, rtot = x_.row_totals[i];
  // With stride 5 and offset 1, row 2 starts at count 11. The offset is left out when missing
  // levels are displayed, just as in the check.
  const auto first = static_cast<int64_t>(static_cast<double>(x_.row_stride) * static_cast<double>(i) +
                                          (x_.missing_levels ? 0 : x_.cell_offset));
  ev_.start(tev::row);
  for (int64_t j = 0; j < x_.columns && !failed(ev_.status()); ++j) {
    const double count = x_.counts[first + j], ctot = x_.column_totals[j], exp = x_.expected[j];
    const bool ok = valid(i, j);
    const bool no_expected = (x_.values && N <= 0) || !ok || !expected_ready;
    double v = M;
    CubeFormat f = kPercent;
    switch (slot) {
      case 0: v = count; break;
      case 1: v = no_expected ? M : exp; break;
      case 2: v = no_expected ? M : count - exp; break;
      // A count of 12 against an expected 10 gives 4 / 10 = 0.4; an expected value of zero gives
      // missing instead of a division by zero.
      case 3: v = ok && expected_ready && N != 0 && exp > 0 ? (count - exp) * (count - exp) / exp : M; break;
      case 4: v = ok && B != 0 ? count / B * 100 : M; break;
      case 5: v = ok && N != 0 ? count / N * 100 : M; break;
      case 6: v = ok && rtot > 0 ? count / rtot * 100 : M; break;
      case 7: v = ok && ctot > 0 ? count / ctot * 100 : M; break;
      default:
        if (ok && ctot > 0) {
          // The sum carries over from row to row, so rows must be visited in order and this slot
          // only once per row. With a column total of 20, counts of 5 and 10 give 25 and then 75
          // percent.
          x_.cumulative[j] += count;
          v = x_.cumulative[j] / ctot * 100;
        }
    }
    // Counts, expected values and deviations follow the user's format if there is one; the
    // chi-square does not, and the rest stay percents.
    if (slot <= 2) f = count_format(v);
    if (slot == 3) f = best_for(v);
    ev_.value(f, v);
  }
  return ev_.finish(tev::row);
}

Status FreqCube::cells() {
  ev_.start(tev::cube_values, {item_i32(attr::values_count, static_cast<int32_t>(measures_ * x_.rows)),
                               text(attr::column_axis, "ColumnAxis"), text(attr::row_axis, "RowAxis")});
  // The work array is filled only when a selected statistic reads it.
  const bool needs_expected = slots_[1].selected || slots_[2].selected || slots_[3].selected;
  for (int64_t i = 0; i < x_.rows && !failed(ev_.status()); ++i) {
    const double N = total_, rtot = x_.row_totals[i];
    const bool expected_ready = !x_.counts_only && N != 0 && needs_expected && x_.columns > 0;
    // One row's expected counts, overwritten for the next row, so they are computed before any
    // slot of this row is written. A column total of 30 and a row total of 20 in an N of 60 give
    // 10.
    if (expected_ready)
      for (int64_t j = 0; j < x_.columns; ++j) x_.expected[j] = x_.column_totals[j] * (rtot / N);
    for (int32_t s = 0; s < kSlots; ++s)
      if (slots_[static_cast<size_t>(s)].selected) row_values(i, s, expected_ready);
  }
  return ev_.finish(tev::cube_values);
}

// Sends one value for each tuple of the row axis, so the loops must run over the same levels and
// slots as row_axis().
Status FreqCube::row_totals() {
  ev_.start(tev::cube_values, {item_i32(attr::values_count, static_cast<int32_t>(measures_ * x_.rows)),
                               text(attr::column_axis, "RowTotals"), text(attr::row_axis, "RowAxis")});
  const double M = x_.missing_value, N = total_, B = x_.percent_base;
  double running = 0;
  for (int64_t i = 0; i < x_.rows && !failed(ev_.status()); ++i) {
    const double rtot = x_.row_totals[i];
    const bool shown_missing = x_.missing_levels && i < x_.missing_rows;
    for (int32_t s = 0; s < kSlots; ++s) {
      if (!slots_[static_cast<size_t>(s)].selected) continue;
      ev_.start(tev::row);
      switch (s) {
        case 0: ev_.value(count_format(shown_missing ? M : rtot), shown_missing ? M : rtot); break;
        case 4: ev_.value(kPercent, shown_missing || B == 0 ? M : rtot / B * 100); break;
        case 5: ev_.value(kPercent, shown_missing || N == 0 ? M : rtot / N * 100); break;
        case 8:
          if (shown_missing || N == 0) {
            ev_.value(kPercent, M);
          } else {
            // Missing rows add nothing to the sum. With N 50, row totals of 10 and 15 give 20 and
            // then 50 percent.
            running += rtot;
            ev_.value(kPercent, running / N * 100);
          }
          break;
        // The other statistics have no row total; an empty element holds their place and keeps the
        // following rows lined up with the axis.
        default: ev_.empty(tev::data);
      }
      ev_.finish(tev::row);
    }
  }
  return ev_.finish(tev::cube_values);
}

Status FreqCube::column_totals() {
  ev_.start(tev::cube_values, {item_i32(attr::values_count, totals_rowspan()), text(attr::column_axis, "ColumnAxis"),
                               text(attr::row_axis, "ColumnTotals")});
  const double M = x_.missing_value, N = total_, B = x_.percent_base;
  // Needs both the option and the record's own flag; the count totals of the leading missing
  // columns are then written as missing.
  const bool missing_totals = (x_.options->bytes[2] & cubeopt::missing_totals) && x_.total_missing;
  ev_.start(tev::row);
  for (int64_t j = 0; j < x_.columns; ++j) {
    const double v = missing_totals && j < x_.missing_columns ? M : x_.column_totals[j];
    ev_.value(count_format(v), v);
  }
  ev_.finish(tev::row);
  // The order of the column totals axis: base percent first, then total percent.
  for (int32_t s : {4, 5}) {
    if (!slots_[static_cast<size_t>(s)].selected) continue;
    const double base = s == 4 ? B : N;
    ev_.start(tev::row);
    for (int64_t j = 0; j < x_.columns; ++j) {
      const bool shown_missing = x_.missing_levels && j < x_.missing_columns;
      ev_.value(kPercent, shown_missing || base == 0 ? M : x_.column_totals[j] / base * 100);
    }
    ev_.finish(tev::row);
  }
  return ev_.finish(tev::cube_values);
}

// The block says as many rows as it holds: the total, and one for each
// percent of the totals that is shown.
Status FreqCube::grand_totals() {
  ev_.start(tev::cube_values, {item_i32(attr::values_count, totals_rowspan()), text(attr::column_axis, "RowTotals"),
                               text(attr::row_axis, "ColumnTotals")});
  const double M = x_.missing_value, N = total_, B = x_.percent_base;
  ev_.start(tev::row);
  ev_.value(count_format(N), N);
  ev_.finish(tev::row);
  if (slots_[4].selected) {
    ev_.start(tev::row);
    // An N of 40 on a base of 50 gives 80; a base that is not positive gives missing.
    ev_.value(kPercent, B > 0 ? N / B * 100 : M);
    ev_.finish(tev::row);
  }
  if (slots_[5].selected) {
    ev_.start(tev::row);
    // The total as a percent of itself, missing when there is nothing to divide by.
    ev_.value(kPercent, N == 0 ? M : 100);
    ev_.finish(tev::row);
  }
  return ev_.finish(tev::cube_values);
}

Status FreqCube::values() {
  // The cumulative sums must start at zero for each table, because row_values() only adds to them.
  for (int64_t j = 0; j < x_.columns; ++j) x_.cumulative[j] = 0;
  cells();
  row_totals();
  column_totals();
  return grand_totals();
}
