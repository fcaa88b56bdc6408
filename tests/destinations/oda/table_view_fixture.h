// The table view under test: the root adapter's session (oda_fixture.h), a
// "TEST" TABLE_VIEW derived from YOL.TABLE_VIEW whose format_row copies the
// visible cells of each row, table templates made of the template classes
// (columns, headers, the column list), and a data object whose columns read
// their values from the fixture's own buffers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "destinations/oda/include/table_view.h"
#include "host/parsing/expressions.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "oda_fixture.h"

namespace testing_support {
inline namespace table_view_fixture {

struct RecordedRows {
  std::vector<std::string> rows;       // "|a|b|c": the visible cells, stacked members joined by "/"
  std::vector<std::string> justified;  // the same cells justified in their width ("D" as "R")
  std::vector<int32_t> row_numbers;    // row_number as format_row sees it
  std::vector<std::string> headers;    // spanning lines: "first..last:text"
  int32_t visible = 0;
  Status refusal = 0;    // format_row answers it instead of recording (a failed destination)
  int32_t refused = 0;   // rows refused
};

inline RecordedRows& recorded() {
  static RecordedRows r;
  return r;
}

inline std::string justified_cell(const ViewColumn* c) {
  const int32_t width = c->merge_buffer ? c->merge_mark : c->cell_width;
  std::string cell(c->cell_text ? c->cell_text : "", static_cast<size_t>(c->cell_length));
  if (cell.size() < static_cast<size_t>(width)) cell.resize(static_cast<size_t>(width), ' ');
  if (c->cell_length > 0 && !c->merge_buffer)
    wzstjus(cell.data(), size32(cell.size()), c->justification == 'D' ? 'R' : c->justification);
  return cell;
}

inline std::string column_name(const ViewTable& t, const ViewColumn* c) {
  return c ? std::string(tv_text(table_view_data(t.self)->view.interface_copy.string_manager, c->definition_name))
           : std::string("-");
}

inline void record_lines(const ViewTable& t) {
  if (!recorded().headers.empty() || recorded().rows.size() > 1) return;
  for (const ViewTitleList* list : {&t.header_lines, &t.footer_lines})
    for (const ViewTitle* line = list->first; line; line = line->next)
      recorded().headers.push_back(column_name(t, line->first) + ".." + column_name(t, line->last) + ":" +
                                   std::string(line->text ? line->text : "", static_cast<size_t>(line->length)));
}

inline Status record_row(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  if (failed(recorded().refusal)) {
    ++recorded().refused;
    return recorded().refusal;
  }
  const ViewTable& t = table_view_data(self)->table;
  std::string plain, just;
  for (const ViewColumn* h = t.visible_first; h; h = h->display_next) {
    plain += "|";
    just += "|";
    for (const ViewColumn* m = h; m; m = m->stack_next) {
      if (m != h) plain += "/", just += "/";
      plain.append(m->cell_text ? m->cell_text : "", static_cast<size_t>(m->cell_length));
      just += justified_cell(m);
    }
  }
  recorded().rows.push_back(plain);
  recorded().justified.push_back(just);
  recorded().row_numbers.push_back(t.row_number);
  recorded().visible = t.visible_count;
  record_lines(t);
  return 0;
}

inline Status no_compiler(int32_t, ClassRequest**) { return 0; }

// Marks the names of a compiled expression as the template compiler would:
// "_..." a variable (596), anything else a name of the column list (376).
inline void mark_names(ExprNode* node) {
  if (!node) return;
  if (node->kind == exprkind::name) node->resolution = node->name[0] == '_' ? 596 : 376;
  if (exprkind::is_operator(node->kind))
    for (int32_t i = 0; i < node->count; ++i) mark_names(xowgetf(node, i));
}

inline AttributeItem on_flag(int16_t id) { return item_flag(id, 1); }

// What a subclass sets before the first set-up (raw_values, all_columns ...).
inline std::function<void(ViewTable&)>& before_setup() {
  static std::function<void(ViewTable&)> f;
  return f;
}

inline Status table_adapter_setup(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                  AttributeItem* items, Callable* callable) {
  Status s = adapter_setup(self, context, selector, count, items, callable);
  if (count > 1 && items[1].v.obj && before_setup()) before_setup()(table_view_data(items[1].v.obj)->table);
  return s;
}

// One column of a table template.
struct DefinedColumn {
  std::string name;       // the template column's name (the definition name)
  std::string data_name;  // the data column it applies to ("" none)
  std::vector<AttributeItem> attributes = {};
  std::string stack_key = {};
  uint8_t kind = colkind::none;
  std::string expression = {};  // compiled; names starting with "_" are variables
};

// One data column; its values come from the fixture's buffer for it.
struct DataColumn {
  std::string name;
  int32_t type;      // 1, 3, 5, 6 ...
  int32_t width = 0;
  std::string template_name = {};
};

// One put: a value per data column, as text (texts) or a number.
struct Cell {
  Cell(double v) : number(v) {}  // NOLINT: a table of rows reads better
  Cell(const char* t) : text(t), is_text(true) {}  // NOLINT
  double number = 0;
  std::string text;
  bool is_text = false;
};

class TableViewTest : public OdaTest {
 protected:
  void SetUp() override {
    OdaTest::SetUp();
    recorded() = RecordedRows{};
    host_register_module("quvyolm", no_compiler);
    before_setup() = nullptr;
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, table_adapter_setup, 1}}, {}});
    add_test_class({"TEST", "TABLE_VIEW", "YOL.TABLE_VIEW", static_cast<int32_t>(sizeof(TableViewData)),
                    {{sel::format_row, record_row, 1}}, {}});
    for (int32_t n : {49, 61, 62, 72, 168, 169, 170, 171, 173}) host_message_define(580, n, "M" + std::to_string(n) + " %1 %2");
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    end_view();
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) host_delete(*it);
    for (ExprNode* e : expressions_) xowrfret(e);
    OdaTest::TearDown();
  }

  StringHandle handle(std::string_view text) {
    return yolstxt(strings_, text.data(), size32(text.size()));
  }
  AttributeItem handle_item(int16_t id, std::string_view text) {
    AttributeItem it = item_of(id, ty::handle);
    it.v.ptr = handle(text);
    return it;
  }
  static AttributeItem byte_item(int16_t id, char c) {
    AttributeItem it = item_of(id, ty::byte);
    it.v.b = static_cast<int8_t>(c);
    return it;
  }
  static AttributeItem dbl_item(int16_t id, double d) {
    AttributeItem it = item_of(id, ty::dbl);
    it.v.d = d;
    return it;
  }

  Object* element(std::string_view cls, std::string_view name, std::vector<AttributeItem> attributes) {
    Object* o = nullptr;
    const AttributeItem manager = item_obj(attr::string_manager, strings_);
    EXPECT_EQ(host_new_inst("template", cls, &o, nullptr, 1, &manager), 0) << cls;
    if (!o) return nullptr;
    elements_.push_back(o);
    attributes.push_back(handle_item(attr::name, name));
    EXPECT_EQ(wobmth(o, nullptr, sel::set_attrs, size32(attributes.size()), attributes.data()), 0)
        << name;
    return o;
  }

  ExprNode* compile(const std::string& text) {
    ExprNode* tree = nullptr;
    EXPECT_EQ(xowrpars(output_pool_, text.data(), size32(text.size()), &tree), 0) << text;
    mark_names(tree);
    expressions_.push_back(tree);
    return tree;
  }

  // A name list of the table kept alive by the fixture.
  TableNameList* name_list(std::vector<NameListRecord> records) {
    lists_.push_back(std::move(records));
    tables_.push_back(TableNameList{});
    TableNameList& l = tables_.back();
    l.raw_count = l.record_count = static_cast<int16_t>(lists_.back().size());
    l.records = lists_.back().data();
    return &l;
  }

  // A table template of the columns, with header lines (TEMPLATE.TITLE
  // elements made by the caller) and attributes of its own.
  Object* table(const std::vector<DefinedColumn>& columns, std::vector<AttributeItem> attributes = {},
                std::vector<Object*> headers = {}) {
    std::vector<NameListRecord> records;
    for (const DefinedColumn& c : columns) {
      NameListRecord r{};
      r.element = element("column", c.name, c.attributes);
      r.name = handle(c.name);
      r.label = c.data_name.empty() ? nullptr : handle(c.data_name);
      r.second = c.stack_key.empty() ? nullptr : handle(c.stack_key);
      r.column_kind = c.kind;
      if (!c.expression.empty()) r.expression = compile(c.expression);
      records.push_back(r);
    }
    if (!columns.empty()) attributes.push_back(item_ptr(-attr::column_definitions, name_list(records)));
    if (!headers.empty()) {
      std::vector<NameListRecord> lines;
      for (Object* h : headers) {
        NameListRecord r{};
        r.element = h;
        lines.push_back(r);
      }
      attributes.push_back(item_ptr(-attr::header_lines, name_list(lines)));
    }
    return element("table", "t", attributes);
  }
  Object* header(std::string_view text, std::string_view first, std::string_view last,
                 std::vector<AttributeItem> attributes = {}) {
    attributes.push_back(handle_item(attr::text, text));
    if (!first.empty()) attributes.push_back(handle_item(attr::first_column_name, first));
    if (!last.empty()) attributes.push_back(handle_item(attr::last_column_name, last));
    return element("header", "h", attributes);
  }

  Object* data_object(const std::vector<DataColumn>& columns) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    sources_.assign(columns.size(), std::vector<char>(64, 0));
    kinds_ = columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      const DataColumn& c = columns[i];
      std::vector<AttributeItem> items{handle_item(attr::name, c.name), item_i32(attr::value_type, c.type),
                                       item_ptr(attr::source, sources_[i].data())};
      if (c.width) items.push_back(item_i32(attr::length, c.width));
      if (!c.template_name.empty()) items.push_back(handle_item(attr::template_name, c.template_name));
      EXPECT_EQ(send(o, sel::new_col, std::span<AttributeItem>(items)), 0) << c.name;
    }
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  void put(Object* data, const std::vector<Cell>& row) {
    for (size_t i = 0; i < row.size() && i < sources_.size(); ++i) {
      std::vector<char>& s = sources_[i];
      std::fill(s.begin(), s.end(), 0);
      const int32_t type = kinds_[i].type;
      if (row[i].is_text) std::memcpy(s.data(), row[i].text.data(), std::min<size_t>(row[i].text.size(), 63));
      else if (type == coltype::number) std::memcpy(s.data(), &row[i].number, 8);
      else if (type == coltype::i32) {
        const auto v = static_cast<int32_t>(row[i].number);
        std::memcpy(s.data(), &v, 4);
      }
    }
    ASSERT_EQ(send(data, sel::put), 0);
  }

  // Adds the output to one open test destination, which makes its TEST table
  // view; answers the data object (null when add_output failed).
  Object* open(Object* templ, const std::vector<DataColumn>& columns,
               const std::function<void(ViewTable&)>& before = nullptr, Status* status = nullptr) {
    Object* a = adapter("TEST");
    if (style_) {
      EXPECT_EQ(send(a, sel::set_attrs, item_obj(attr::style, style_)), 0);
    }
    Object* d = data_object(columns);
    OutputInterface out = interface("TABLE_VIEW", d);
    out.templ = templ;
    if (!mask_.empty()) {
      out.column_mask.bytes = mask_.data();
      out.column_mask.length = static_cast<int16_t>(mask_.size());
    }
    before_setup() = before;
    Status s = add_output(a, out);
    if (status) *status = s;
    end_view();
    if (!recorder().views.empty()) obj_ref_link(&view_ref_, recorder().views.back());
    view_ = view_ref_.object;
    return failed(s) ? nullptr : d;
  }
  // Shows the rows through the view and ends the data; answers add_output's status.
  Status show(Object* templ, const std::vector<DataColumn>& columns, const std::vector<std::vector<Cell>>& rows,
              const std::function<void(ViewTable&)>& before = nullptr) {
    Status s = 0;
    Object* d = open(templ, columns, before, &s);
    if (!d) return s;
    for (const auto& row : rows) put(d, row);
    EXPECT_EQ(send(d, sel::term), 0);
    return s;
  }
  // The view's column of a definition name, or null.
  ViewColumn* column(std::string_view name) {
    ViewTable* t = table_of_view();
    for (ViewColumn* c = t ? t->columns_first : nullptr; c; c = c->next)
      if (tv_text(strings_, c->definition_name) == name) return c;
    return nullptr;
  }
  ViewTable* table_of_view() { return view_ref_.object ? &table_view_data(view_ref_.object)->table : nullptr; }
  // Ends the output in the view unless it went already.
  void end_view() {
    if (Object* v = view_ref_.object) {
      obj_ref_unlink(&view_ref_);
      send(v, sel::end_output);
    }
    view_ = nullptr;
  }
  int32_t logged(std::string_view text) const {
    int32_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  // A destination style: a template element with the named style elements attached.
  Object* style(const std::vector<std::string>& names) {
    Object* s = element("template", "destination_style", {});
    for (const std::string& n : names) {
      Object* e = element("template", n, {});
      AttributeItem items[2] = {handle_item(attr::positional, n), item_obj(attr::positional, e)};
      EXPECT_EQ(send(s, sel::set_obj, items), 0) << n;
    }
    return s;
  }
  // The name of a style element the view chose ("" for none).
  std::string element_name(Object* e) {
    if (!e) return "";
    AttributeItem it = item_of(attr::name, ty::handle);
    send(e, sel::get_attrs, it);
    return std::string(tv_text(strings_, static_cast<StringHandle>(it.v.ptr)));
  }

  std::string log_;
  Object* style_ = nullptr;
  Object* view_ = nullptr;
  ObjectRef view_ref_{};
  std::string mask_;
  std::vector<Object*> elements_;
  std::vector<ExprNode*> expressions_;
  std::deque<std::vector<NameListRecord>> lists_;
  std::deque<TableNameList> tables_;
  std::vector<std::vector<char>> sources_;
  std::vector<DataColumn> kinds_;
};

}  // namespace table_view_fixture
}  // namespace testing_support
