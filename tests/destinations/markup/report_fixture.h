// A report table as the host's cell walk hands it to a report view (the
// stand-ins' sample: Sex by Mean unless a case changes its terms, Age in the
// rows and Region as the page when asked), with the values of a page; and an
// adapter that answers the view's questions and says what is asked of it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "destinations/generic/include/report/report_view_data.h"
#include "host/formats/format_values.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "standins/report_cell_view.h"
#include "standins/sample/report_sample.h"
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

// The stand-ins' sample table with the groups this destination's cases
// cross by, a second page term (N) that a case counts in, no box style and a
// style for missing values.
struct ReportTable : ReportSample {
  CrossingVariable group{14, 0, {}}, total{15, 0, {}};
  int16_t page_term_count = 1;
  Pool* page_pool = nullptr;
  Object* view = nullptr;
  Object* adapter = nullptr;
  std::function<void(ReportCellViewState&)> before_setup;

  ReportTable() { values[3].value = 12345.5; }

  // The view of `view_class` on `document`, set up.
  Status make(Object* document, bool rows, bool page, const char* view_class = "markup") {
    page_terms = {report_term(term_type::class_variable, 4, &region, &header),
                  report_term(term_type::statistic, 5, nullptr, &header)};
    page_terms.resize(static_cast<size_t>(page_term_count));
    page_pool = wmrpc(0, 4096, 0, host_current_context());
    if (!page_pool) return st::out_of_memory;
    Status s = host_new_inst("trpt", "adapter", &adapter, nullptr);
    if (!s) s = host_new_inst(view_class, "report_view", &view, nullptr);
    if (s) return s;
    ReportCellViewState& c = *report_cell_view_state(view);
    c.adapter = adapter;
    c.document = document;
    lay_out(c, rows, page, page_pool);
    c.options.box_style = nullptr;
    c.options.missing_style = &missing;
    c.styles.footer = &header;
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
