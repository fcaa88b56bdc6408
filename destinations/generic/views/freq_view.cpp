// GENDOC.FREQ_VIEW: a two-way frequency table written as an ordinary table
// through the document events. Its header rows come from `pre_table` (the
// variables' headings and the column levels; a destination may write them
// its own way); then one row per row level whose cells hold, a line each,
// every statistic the request asks for, the totals' row, and the table's
// footnotes in its foot. The crosstab is what the table's template exports;
// the view takes none of the output's own rows.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "destinations/generic/include/adapter/genoda.h"
#include "destinations/generic/include/report/crosstab_cube.h"
#include "destinations/generic/include/report/crosstab_stats.h"
#include "destinations/generic/include/report/freq_header.h"
#include "destinations/generic/views/views.h"
#include "destinations/oda/include/freq_view.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
FreqViewData* data(Object* self, const ClassRecord* context) { return data_of<FreqViewData>(self, context); }

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// What the table's template exports for its crosstab.
struct Exported {
  const CrosstabCube* cube = nullptr;
  const CubeStatisticNames* names = nullptr;
  double total = 0;
};

Status export_crosstab(Object* templ, Exported* e) {
  if (!templ) return st::bad_item;
  AttributeItem ask[] = {item_of(attr::crosstab_record, ty::pointer), item_of(attr::statistic_names, ty::pointer),
                         item_of(attr::table_total, ty::dbl)};
  if (Status s = send(templ, sel::export_interface, std::span(ask)); failed(s)) return s;
  e->cube = static_cast<const CrosstabCube*>(ask[0].v.ptr);
  e->names = static_cast<const CubeStatisticNames*>(ask[1].v.ptr);
  e->total = ask[2].v.d;
  return 0;
}

// The header rows read the crosstab in the form every destination's
// frequency view reads: its variables with their level texts, and the
// controlling variables' current levels.
class HeaderRecord {
 public:
  explicit HeaderRecord(const CrosstabCube& x) {
    for (int32_t k = 0; k < x.variable_total && x.variables; ++k) {
      const CubeVariable& v = x.variables[k];
      variables_.push_back({{v.name_length, v.name}, {v.label_length, v.label}, v.levels, v.level_count});
    }
    for (int32_t k = 0; k < x.strata_count && x.current_levels; ++k)
      control_values_.push_back(static_cast<int32_t>(x.current_levels[k + 1] - 1));
    r_.dimensions = x.variable_count;
    r_.table_number = x.table_number;
    r_.row_variable = static_cast<int32_t>(x.row_variable);
    r_.column_variable = static_cast<int32_t>(x.column_variable);
    r_.variables = variables_.data();
    r_.variable_count = size32(variables_.size());
    r_.control_count = x.strata ? size32(control_values_.size()) : 0;
    r_.controls = x.strata;
    r_.control_values = control_values_.data();
    r_.column_values = static_cast<int32_t>(x.columns);
    r_.column_span = static_cast<int32_t>(x.columns);
    r_.first_column_value = x.missing_levels ? 0 : static_cast<int32_t>(x.missing_columns);
    r_.header = x.values || x.counts_only;
  }
  const CrosstabRecord& record() const { return r_; }

 private:
  std::vector<CrosstabVariable> variables_;
  std::vector<int32_t> control_values_;
  CrosstabRecord r_;
};

// Every value of every statistic, by row (0: the column totals) and column
// (0: the row totals), as texts.
class Values {
 public:
  Values(const CrosstabCube& x, double total) : x_(x), columns_(x.columns + 1), stats_(crosstab_cell_statistics(x)) {
    texts_.assign(static_cast<size_t>((x.rows + 1) * columns_) * stats_.size(), std::string());
    for (size_t k = 0; k < stats_.size() && !failed(status_); ++k)
      status_ = crosstab_values(x, total, stats_[k], [&](const CrosstabValue& v) {
        texts_[index(v.row, v.column, k)] = text_of(v.statistic, v.value);
        return Status{0};
      });
  }
  Status status() const { return status_; }
  const std::vector<int32_t>& statistics() const { return stats_; }
  const std::string& at(int64_t row, int64_t column, size_t k) const { return texts_[index(row, column, k)]; }

 private:
  size_t index(int64_t row, int64_t column, size_t k) const {
    return static_cast<size_t>(row * columns_ + column) * stats_.size() + k;
  }
  // A statistic the cell does not have is the record's blank value: an
  // empty line.
  std::string text_of(int32_t statistic, double v) const {
    if (std::memcmp(&v, &x_.missing_value, sizeof v) == 0 || !std::isfinite(v)) return {};
    char out[64];
    const CubeFormat& f = x_.options->format;
    const bool counted = statistic == xstat::n || statistic == xstat::expected || statistic == xstat::deviation;
    if (counted && x_.options->user_format && f.decimals >= 0 && f.decimals < 99)
      std::snprintf(out, sizeof out, "%.*f", f.decimals, v);
    else if (statistic >= xstat::pct_n)
      std::snprintf(out, sizeof out, "%.2f", v);
    else if (v == std::floor(v) && std::fabs(v) < 1e15)
      std::snprintf(out, sizeof out, "%.0f", v);
    else
      std::snprintf(out, sizeof out, "%.4f", v);
    return out;
  }

  const CrosstabCube& x_;
  int64_t columns_;
  std::vector<int32_t> stats_;
  std::vector<std::string> texts_;
  Status status_ = 0;
};

// Writes the table's body, totals and foot to the document.
class FreqBody {
 public:
  FreqBody(Object* document, Object* heading, Object* cells, const CrosstabCube& x, const Values& v)
      : document_(document), heading_(heading), cells_(cells), x_(x), v_(v) {}

  Status run(std::string_view total_label, const std::vector<std::string>& notes) {
    event(sel::body_start);
    for (int64_t i = 1; i <= x_.rows; ++i) row(level_text(false, i - 1), i);
    row(total_label, 0);
    event(sel::body_end);
    event(sel::foot_start);
    for (const std::string& note : notes) foot_row(note);
    event(sel::foot_end);
    event(sel::table_end);
    return status_;
  }

 private:
  std::string_view level_text(bool columns, int64_t level) const {
    const int64_t index = columns ? x_.column_variable : x_.row_variable;
    if (!x_.variables || index < 0 || index >= x_.variable_total) return {};
    const CubeVariable& var = x_.variables[index];
    const int64_t at = level + (x_.missing_levels ? 0 : columns ? x_.missing_columns : x_.missing_rows);
    return var.levels && at >= 0 && at < var.level_count ? var.levels[at].view() : std::string_view();
  }
  void event(int32_t selector) {
    if (!failed(status_)) status_ = send(document_, selector);
  }
  void send_items(int32_t selector, std::vector<AttributeItem> items) {
    if (!failed(status_)) status_ = send(document_, selector, std::span(items));
  }
  // One row per statistic; the level's heading spans them. The totals' row
  // leaves out the statistics that no total has.
  void row(std::string_view heading, int64_t i) {
    std::vector<size_t> shown;
    for (size_t k = 0; k < v_.statistics().size(); ++k)
      if (i != 0 || any_value(k)) shown.push_back(k);
    for (size_t k : shown) {
      event(sel::row_start);
      if (k == shown.front())
        send_items(sel::format_cell, {item_text(attr::cell_text, trimmed(heading)), item_obj(attr::style, heading_),
                                      item_text(attr::horizontal_justify, "L"), item_text(attr::vertical_alias, "T"),
                                      item_i32(attr::cell_row_span, size32(shown.size()))});
      for (int64_t j = 1; j <= x_.columns; ++j) value(i, j, k);
      value(i, 0, k);
      event(sel::row_end);
    }
  }
  bool any_value(size_t k) const {
    for (int64_t j = 0; j <= x_.columns; ++j)
      if (!v_.at(0, j, k).empty()) return true;
    return false;
  }
  void value(int64_t i, int64_t j, size_t k) {
    send_items(sel::format_cell, {item_text(attr::cell_text, v_.at(i, j, k)), item_obj(attr::style, cells_),
                                  item_text(attr::horizontal_justify, "R")});
  }
  void foot_row(const std::string& note) {
    event(sel::row_start);
    send_items(sel::format_cell, {item_text(attr::cell_text, note), item_obj(attr::style, cells_),
                                  item_i32(attr::cell_col_span, static_cast<int32_t>(x_.columns + 2)),
                                  item_text(attr::horizontal_justify, "L")});
    event(sel::row_end);
  }

  Object* document_;
  Object* heading_;
  Object* cells_;
  const CrosstabCube& x_;
  const Values& v_;
  Status status_ = 0;
};

// Where each statistic's label sits among the exported names (row and
// column percents are named the other way round).
constexpr int32_t kLabelOf[] = {-1, 0, 1, 2, 3, 4, 5, 7, 6, 8};

// The key in the header's corner: the names of the statistics the cells
// show, in their order.
std::string statistics_key(const CubeStatisticNames* names, const std::vector<int32_t>& stats) {
  std::string key;
  for (int32_t s : stats) {
    const std::string name = names ? trimmed(std::string_view((*names)[kLabelOf[s]], kCubeNameWidth)) : std::string();
    if (name.empty()) continue;
    if (!key.empty()) key += ", ";
    key += name;
  }
  return key;
}

std::string total_label(const CubeStatisticNames* names) {
  const std::string name = names ? trimmed(std::string_view((*names)[9], kCubeNameWidth)) : std::string();
  return name.empty() ? freq_message(freqmsg::total) : name;
}

// An empty table gets only its header's row saying so.
bool has_rows(const CrosstabRecord& r, double total) {
  const bool empty_header = r.definition && (r.definition->options & crosstabopt::empty_header);
  return total != 0 || r.header || (r.second_count != 0 && empty_header);
}

Status draw(Object* self, FreqViewData* d, Object* document, const Exported& e) {
  const CrosstabCube& x = *e.cube;
  if (Status s = crosstab_check(x); failed(s)) return s;
  const Values values(x, e.total);
  if (failed(values.status())) return values.status();
  const HeaderRecord header(x);
  Object* strings = d->view.interface_copy.string_manager;
  d->document = document;
  d->style = genoda_style_element(d->view.adapter, strings, "Table");
  d->heading = genoda_style_element(d->view.adapter, strings, "Header");
  d->total = e.total;
  d->crosstab = &header.record();
  Status s = send(self, sel::pre_table, item_text(0, statistics_key(e.names, values.statistics())));
  d->crosstab = nullptr;  // the producer's arrays are not the view's to keep
  if (failed(s)) return s;
  const std::vector<std::string> notes = crosstab_footnotes(x, e.total);
  if (!has_rows(header.record(), e.total)) {
    s = send(document, sel::head_end);
    return failed(s) ? s : send(document, sel::table_end);
  }
  Object* heading = genoda_style_element(d->view.adapter, strings, "RowHeader");
  Object* cells = genoda_style_element(d->view.adapter, strings, "Data");
  return FreqBody(document, heading, cells, x, values).run(total_label(e.names), notes);
}

Status fv_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = send_to(self, context->parent, selector, std::span(items, static_cast<size_t>(std::max(count, 0))));
  if (failed(s)) return s;
  FreqViewData* d = data(self, context);
  Exported e;
  if (failed(s = export_crosstab(d->view.interface_copy.templ, &e))) return s;
  Object* document = view_document(d->view.adapter);
  if (!e.cube || !document) return 0;
  return draw(self, d, document, e);
}

// The header rows, unless the destination writes them its own way. Item 0:
// the label of the header's corner.
Status fv_pre_table(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  const FreqViewData* d = data(self, context);
  if (!d->crosstab || !d->document) return st::bad_item;
  const std::string_view label = count > 0 && items[0].type == ty::text ? items[0].text_view() : std::string_view();
  return freq_header_rows({d->document, d->style, d->total, label, d->heading}, *d->crosstab);
}

// The crosstab's own rows are not taken: the table is drawn from its record.
Status fv_take_rows(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  return 0;
}

constexpr Method kMethods[] = {
    {sel::setup, fv_setup, Bind::instance},
    {sel::pre_table, fv_pre_table, Bind::instance},
    {sel::process_data, fv_take_rows, Bind::instance},
};
const char* const kModules[] = {"QUVMRK  "};
}  // namespace

Status mrkfrev(ClassRequest* request) {
  return setup_class(request, {"GENDOC", "FREQ_VIEW", "YOL.VIEW", kModules, {}, sizeof(FreqViewData), 3}, kMethods);
}
