// A report table as the host's cell walk hands it to a report view: one
// column crossing (Sex by Mean unless a case changes its terms), one row
// crossing (Age) and a page crossing (Region) when asked, with the values of
// a page; and an adapter that answers the view's questions and says what is
// asked of it.
#pragma once
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "destinations/generic/include/report/report_view_data.h"
#include "host/format_values.h"
#include "host/methods.h"
#include "host/pools.h"
#include "standins/report_cell_view.h"
#include "support/class_builder.h"

namespace testing_support {

struct ReportAdapterState {
  std::vector<std::string> events;
  int32_t new_file_mode = 0;
};
inline ReportAdapterState& report_adapter() {
  static ReportAdapterState s;
  return s;
}

inline Status report_adapter_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].id == attr::adapter_number) items[i].v.i32 = 3;
    else if (items[i].id == attr::reference_number) items[i].v.i64 = 7;
    else if (items[i].id == attr::newfile) items[i].v.i32 = report_adapter().new_file_mode;
    else return st::attr_not_set;
  }
  return 0;
}
inline Status report_adapter_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items,
                                   Callable*) {
  std::string line(wobsels(selector));
  for (int32_t i = 0; i < count; ++i)
    line += " " + std::to_string(items[i].id) + "=" +
            (items[i].type == ty::text ? std::string(items[i].text_view()) : std::to_string(items[i].v.i32));
  report_adapter().events.push_back(line);
  return 0;
}
inline void add_report_adapter_class() {
  report_adapter() = ReportAdapterState{};
  add_test_class({"TRPT", "ADAPTER", "BASE.OBJECT", 0,
                  {{sel::get_attrs, report_adapter_get}, {sel::new_page, report_adapter_event},
                   {sel::new_body, report_adapter_event}, {sel::add_object, report_adapter_event},
                   {sel::end_object, report_adapter_event}},
                  {}});
}

// Labels and names by handle: 1 "Sex", 2 "Age", 3 "Mean", 4 "Region", 5 "N",
// 6 one blank, 7 "Height", 8 "Group", 9 "Total"; variable names 11 "sex",
// 12 "age", 13 "region", 14 "group", 15 "total". Levels: Sex 1 F, 2 M;
// Region 1 East, 2 West; Age its number.
inline std::string_view report_label(const void*, int64_t handle) {
  static const std::map<int64_t, std::string> labels = {
      {1, "Sex"},  {2, "Age"},  {3, "Mean"}, {4, "Region"}, {5, "N"},      {6, " "},       {7, "Height"},
      {8, "Group"}, {9, "Total"}, {11, "sex"}, {12, "age"},  {13, "region"}, {14, "group"}, {15, "total"}};
  auto it = labels.find(handle);
  return it == labels.end() ? std::string_view() : std::string_view(it->second);
}
inline std::string_view report_level(const void*, int16_t index, int64_t number) {
  static const std::string f = "F", m = "M", east = "East", west = "West";
  static std::string age;
  if (index == 1) return number == 1 ? f : m;
  if (index == 3) return number == 1 ? east : west;
  age = std::to_string(number);
  return age;
}

inline StyleRecord report_style(const char* name) {
  StyleRecord s{};
  s.name_length = static_cast<int16_t>(std::strlen(name));
  std::memcpy(s.name, name, static_cast<size_t>(s.name_length));
  return s;
}

inline CrossingTerm report_term(int16_t type, int64_t label_handle, const CrossingVariable* v, const StyleRecord* style) {
  CrossingTerm t{};
  t.element_kind = crossing_element::term;
  t.type = type;
  t.label = label_handle;
  t.variable = v;
  t.label_style = style;
  t.value_style = style;
  return t;
}

struct ReportTable {
  CrossingVariable sex{11, 1, {}}, age{12, 2, {}}, region{13, 3, {}}, group{14, 0, {}}, total{15, 0, {}};
  StyleRecord data = report_style("Data"), header = report_style("Header"), table_style = report_style("Table"),
              before = report_style("BeforeCaption"), after = report_style("AfterCaption"),
              missing = report_style("Missing");
  // The column crossing's terms (a case may change them before make).
  std::vector<CrossingTerm> columns = {report_term(term_type::class_variable, 1, &sex, &header),
                                       report_term(term_type::statistic, 3, nullptr, &header)};
  int16_t column_levels = 3;
  CrossingTerm row_term = report_term(term_type::class_variable, 2, &age, &header);
  CrossingTerm page_terms[2] = {report_term(term_type::class_variable, 4, &region, &header),
                                report_term(term_type::statistic, 5, nullptr, &header)};
  int16_t page_term_count = 1;
  CrossingTerm column_lead{}, row_lead{}, page_lead{};
  std::vector<const CrossingTerm*> column_elements;
  const CrossingTerm* row_elements[2] = {&row_lead, &row_term};
  const CrossingTerm* page_elements[3] = {&page_lead, &page_terms[0], &page_terms[1]};
  Crossing column_crossing{}, row_crossing{1, {}, row_elements}, page_crossing{1, {}, page_elements};
  const Crossing* column_list[1] = {&column_crossing};
  const Crossing* row_list[1] = {&row_crossing};
  const Crossing* page_list[1] = {&page_crossing};
  CrossingCell cell = [] {
    CrossingCell c{};
    c.statistic = 5;
    c.format.width = 8;
    c.format.decimals = 2;
    return c;
  }();
  uint8_t no_sharing[1] = {0};
  int32_t maps[2] = {0, 0};
  int16_t widths[2] = {8, 8};
  std::vector<ReportPendingValue> values = {{1.5, 0, 0}, {2.5, 1, 0}, {3.5, 2, 0}, {12345.5, 3, 0}};
  Pool* page_pool = nullptr;
  Object* view = nullptr;
  Object* adapter = nullptr;
  std::function<void(ReportCellViewState&)> before_setup;

  // The view of `view_class` on `document`, set up.
  Status make(Object* document, bool rows, bool page, const char* view_class = "markup") {
    column_elements = {&column_lead};
    for (const CrossingTerm& t : columns) column_elements.push_back(&t);
    column_crossing = {static_cast<int16_t>(columns.size()), {}, column_elements.data()};
    column_lead.level_count = column_levels;
    row_lead.level_count = 1;
    page_crossing.term_count = page_term_count;
    cell.style = data;
    page_pool = wmrpc(0, 4096, 0, host_current_context());
    if (!page_pool) return st::out_of_memory;
    Status s = host_new_inst("trpt", "adapter", &adapter, nullptr);
    if (!s) s = host_new_inst(view_class, "report_view", &view, nullptr);
    if (s) return s;
    ReportCellViewState& c = *report_cell_view_state(view);
    c.adapter = adapter;
    c.document = document;
    c.has_row = rows;
    c.has_page = page;
    c.options.table_style = &table_style;
    c.options.column_level_flags = no_sharing;
    c.options.row_level_flags = no_sharing;
    c.options.missing_text = "-";
    c.options.missing_style = &missing;
    c.styles = {&data, &before, &after, &header, &header, &header};
    c.texts = {report_label, report_level, nullptr, nullptr};
    c.columns = {column_list, 1, 0};
    if (rows) c.rows = {row_list, 1, 0};
    if (page) {
      c.page = {page_list, 1, 0};
      c.page_crossing = &page_crossing;
    }
    c.cells = &cell;
    c.cell_count = 1;
    c.data_columns = 2;
    c.column_map = maps;
    c.column_widths = widths;
    c.data_rows = rows ? 2 : 1;
    c.row_map = maps;
    c.level_count = 3;
    c.pending = values.data();
    c.pending_count = static_cast<int32_t>(std::min<size_t>(values.size(), rows ? 4u : 2u));
    c.page_pool = page_pool;
    if (before_setup) before_setup(c);
    return send(view, sel::setup);
  }
  ~ReportTable() {
    host_delete(view);
    host_delete(adapter);
    if (page_pool) xmpoold(page_pool);
  }
  ReportCellViewState& state() { return *report_cell_view_state(view); }

  // The cells of one page: each (sex, age) in row order, region 1.
  Status page() {
    static const int64_t levels[4][3] = {{1, 12, 1}, {2, 12, 1}, {1, 13, 1}, {2, 13, 1}};
    std::vector<ReportCellVisit> visits;
    for (int32_t i = 0; i < (state().has_row ? 4 : 2); ++i) visits.push_back({0, levels[i]});
    state().levels = levels[0];
    return report_cell_view_page(view, visits);
  }
};

}  // namespace testing_support
