// The generic table view under test: the adapter world of adapter_fixture.h,
// a stand-in for the root table view (its set-up takes the records a test
// built, already complete, and builds nothing itself), and a builder of small
// tables in the shared view records: columns, stacks and spanning lines, with
// one row's cells set before each `format_row`.
#pragma once
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "adapter_fixture.h"
#include "destinations/generic/include/adapter/gen_table.h"
#include "destinations/generic/adapter/table_view_internal.h"
#include "destinations/oda/include/table_view.h"
#include "yol/include/table_view_records.h"
#include "yol/include/template_element.h"

#include "host/core/narrowing.h"

namespace testing_support {
inline namespace table_view_fixture {

struct TableBuilder;
inline TableBuilder*& current_builder() {
  static TableBuilder* b = nullptr;
  return b;
}

struct TableBuilder {
  Object* strings = nullptr;
  ViewTable table{};
  std::deque<ViewColumn> columns;
  std::deque<ViewTitle> titles;
  std::deque<std::string> texts;

  char* keep(std::string_view s) { return texts.emplace_back(s).data(); }

  ViewColumn& make(std::string_view name, int32_t type) {
    ViewColumn& c = columns.emplace_back();
    c.value_type = type;
    c.format_width = 8;
    c.width = 8;
    c.decimals = -1;
    c.column_width = c.column_width_second = c.view_template_byte = -1;  // unset, as the root view makes them
    std::memset(c.format_name, ' ', kFormatNameSize);
    std::memcpy(c.format_name, "BEST", 4);
    c.definition_name = yolstxt(strings, name.data(), size32(name.size()));
    ViewColumn* last = table.columns_last;
    c.previous = last;
    (last ? last->next : table.columns_first) = &c;
    table.columns_last = &c;
    ++table.data_column_count;
    return c;
  }
  // A visible column at the end (its heading empty for none).
  ViewColumn& column(std::string_view name, std::string_view header, int32_t type = coltype::counted,
                     char justification = 'L') {
    ViewColumn& c = make(name, type);
    c.position = ++table.visible_count;
    c.justification = justification;
    c.header_text = keep(header);
    c.header_length = size32(header.size());
    put_flag_bit(c.flags, colbit::header, true);
    c.display_previous = table.visible_last;
    (table.visible_last ? table.visible_last->display_next : table.visible_first) = &c;
    table.visible_last = &c;
    return c;
  }
  // A further value in the cell of `head`.
  ViewColumn& stacked(ViewColumn& head, std::string_view name) {
    ViewColumn& c = make(name, coltype::counted);
    c.position = head.position;
    ViewColumn* at = &head;
    while (at->stack_next) at = at->stack_next;
    at->stack_next = &c;
    c.stack_previous = at;
    return c;
  }
  ViewTitle& span(std::string_view text, int32_t first, int32_t last, bool footer = false) {
    ViewTitle& t = titles.emplace_back();
    t.footer = footer ? 1 : 0;
    t.text = keep(text);
    t.length = size32(text.size());
    t.first = visible(first);
    t.last = visible(last);
    ViewTitleList& list = footer ? table.footer_lines : table.header_lines;
    t.previous = list.last;
    (list.last ? list.last->next : list.first) = &t;
    list.last = &t;
    ++list.count;
    return t;
  }
  ViewColumn* visible(int32_t position) {
    for (ViewColumn* c = table.visible_first; c; c = c->display_next)
      if (c->position == position) return c;
    return nullptr;
  }
  // One row's cells, in display order (stacked values after their head).
  void row(std::vector<std::string> values) {
    size_t i = 0;
    for (ViewColumn* c = table.visible_first; c; c = c->display_next)
      for (ViewColumn* v = c; v; v = v->stack_next)
        if (i < values.size()) {
          char* text = keep(values[i++]);
          v->cell_text = text;
          v->cell_length = static_cast<int32_t>(std::strlen(text));
          v->value_text = text;
          v->value_length = v->cell_length;
          v->value_is_text = v->value_type == coltype::counted ? 1 : 0;
          v->number = std::atof(text);
        }
  }
};

// The stand-in's set-up: the records the test built, complete.
inline Status stand_in_setup(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  TableViewData* d = table_view_data(self);
  if (d->table.setup_state == 0 && current_builder()) {
    d->table = current_builder()->table;
    d->table.setup_state = 1;
  }
  return 0;
}

inline void add_table_view_classes() {
  add_test_class({"YOL", "TABLE_VIEW", "YOL.VIEW", static_cast<int32_t>(sizeof(TableViewData)),
                  {{sel::setup, stand_in_setup}, {sel::format_row, nullptr}},
                  {}});
  add_test_class(
      {"TGEN", "TABLE_VIEW", "GENDOC.TABLE_VIEW", static_cast<int32_t>(sizeof(GenTableViewData)), {}, {}});
}

struct TableViewWorld : AdapterWorld {
  void start_tables() {
    start();
    add_table_view_classes();
    tables = TableBuilder{};
    tables.strings = strings_;
    current_builder() = &tables;
  }
  // A view of the test package on the adapter's document, in a pool of its own.
  Object* view(Object* adapter) {
    view_pool = wmrpc(0, 1024, 0, nullptr);
    if (!view_pool) return nullptr;
    const AttributeItem placement = item_ptr(attr::pool, view_pool);
    Object* v = nullptr;
    if (failed(host_new_inst("tgen", "table_view", &v, &placement))) {
      xmpoold(view_pool);
      return nullptr;
    }
    auto* d = table_view_data(v);
    d->view.adapter = adapter;
    d->view.interface_copy.string_manager = strings_;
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
    current_builder() = nullptr;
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
