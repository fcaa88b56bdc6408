// The generic table view under test: the adapter world of adapter_fixture.h,
// a stand-in for the root table view (it keeps the records a test fills and
// builds nothing itself), and a builder of small tables: columns, stacks and
// spanning texts, with one row's values set before each `format_row`.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "destinations/generic/adapter/table_view.h"
#include "destinations/generic/adapter/table_view_internal.h"
#include "destinations/generic/adapter/table_view_source.h"

namespace testing_support {
inline namespace table_view_fixture {

inline Status stand_in_setup(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

inline void add_table_view_classes() {
  add_test_class({"YOL", "TABLE_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(TableViewParentData)),
                  {{sel::setup, stand_in_setup}, {sel::format_row, nullptr}},
                  {}});
  add_test_class({"TGEN", "TABLE_VIEW", "GENDOC.TABLE_VIEW", static_cast<int32_t>(sizeof(GenTableViewData)), {}, {}});
}

struct TableBuilder {
  Object* strings = nullptr;
  GenTable table{};
  std::deque<GenColumn> columns;
  std::deque<GenSpan> spans;
  std::deque<std::string> texts;

  std::string_view keep(std::string_view s) { return texts.emplace_back(s); }

  // A visible column at the end (its heading empty for none).
  GenColumn& column(std::string_view name, std::string_view header, int32_t type = 1, char justification = 'L') {
    GenColumn& c = columns.emplace_back();
    c.position = ++table.visible_count;
    c.header = keep(header);
    c.print_header = true;
    c.value_type = type;
    c.justification = justification;
    c.attr_275 = -1;
    c.format_width = 8;
    c.width_272 = 8;
    c.name = yolstxt(strings, name.data(), static_cast<int32_t>(name.size()));
    c.format_name = "BEST                            ";
    c.decimals = -1;
    link_visible(&c);
    ++table.data_columns;
    return c;
  }
  // A further value in the cell of `head`.
  GenColumn& stacked(GenColumn& head, std::string_view name) {
    GenColumn& c = columns.emplace_back();
    c.position = head.position;
    c.value_type = 1;
    c.attr_275 = -1;
    c.name = yolstxt(strings, name.data(), static_cast<int32_t>(name.size()));
    GenColumn* at = &head;
    while (at->stack_next) at = at->stack_next;
    at->stack_next = &c;
    ++table.data_columns;
    return c;
  }
  void link_visible(GenColumn* c) {
    if (!table.first) {
      table.first = c;
      return;
    }
    GenColumn* at = table.first;
    while (at->next) at = at->next;
    at->next = c;
  }
  GenSpan& span(std::string_view text, int32_t first, int32_t last, bool footer = false) {
    GenSpan& s = spans.emplace_back();
    s.text = keep(text);
    s.first = first;
    s.last = last;
    GenSpan*& head = footer ? table.footers_first : table.headers_first;
    GenSpan*& tail = footer ? table.footers_last : table.headers_last;
    s.previous = tail;
    if (tail) tail->next = &s;
    else head = &s;
    tail = &s;
    return s;
  }
  // One row's values, in column order (stacked values after their head).
  void row(std::vector<std::string> values) {
    size_t i = 0;
    for (GenColumn* c = table.first; c; c = c->next)
      for (GenColumn* v = c; v; v = v->stack_next)
        if (i < values.size()) {
          v->value = keep(values[i++]);
          v->raw = v->value.data();
          v->raw_length = static_cast<int32_t>(v->value.size());
        }
  }
};

struct TableViewWorld : AdapterWorld {
  void start_tables() {
    start();
    add_table_view_classes();
    tables = TableBuilder{};
    tables.strings = strings_;
    tables.table.strings = strings_;
  }
  // A view of the test package on the adapter's document, set up.
  Object* view(Object* adapter) {
    view_pool = wmrpc(0, 1024, 0, nullptr);
    if (!view_pool) return nullptr;
    const AttributeItem placement = item_ptr(attr::pool, view_pool);
    Object* v = nullptr;
    if (failed(host_new_inst("tgen", "table_view", &v, &placement))) {
      xmpoold(view_pool);
      return nullptr;
    }
    auto* d = data_of<TableViewParentData>(v, v->cls);
    d->view.adapter = adapter;
    d->table = &tables.table;
    // The texts a view caches live in its pool: a new view starts without them.
    for (GenColumn& c : tables.columns) c.cache = {};
    tables.table.adapter = adapter;
    return v;
  }
  TableBuilder tables;
  Pool* view_pool = nullptr;
};

class TableViewTest : public ::testing::Test, public TableViewWorld {
 protected:
  void SetUp() override { start_tables(); }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "log:\n%s\ntrace:\n%s", log_.c_str(), joined().c_str());
    stop();
  }
  // The view's whole life: set-up, one format_row per row, delete. The trace
  // keeps only the view's events.
  Status run(const std::vector<std::vector<std::string>>& rows, int32_t extended = 0) {
    Object* a = started();
    Object* v = view(a);
    if (!v) return st::out_of_memory;
    Status s = send(v, sel::setup);
    if (!failed(s)) gen_table_view_data(v)->extended = extended;
    trace_lines().clear();
    for (const auto& r : rows) {
      if (failed(s)) break;
      tables.row(r);
      s = send(v, sel::format_row);
    }
    Status deleted = host_delete(v);
    return failed(s) ? s : deleted;
  }
};

}  // namespace table_view_fixture
}  // namespace testing_support
