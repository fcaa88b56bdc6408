// The fixture of the expression-operator tests: YOL.EXP_OP on the real
// graph document, a stored table as the source, a list of function terms
// and start_source level by level, each level's table read back.
#pragma once
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "destinations/document/engine/quvedoc.h"
#include "host/core/narrowing.h"
#include "host/parsing/expressions.h"
#include "yol/core/keyed_values.h"
#include "yol/include/graph_terms.h"
#include "tests/destinations/document/graph_session.h"

using namespace testing_support;
using namespace testing_support::routing;
using namespace testing_support::graphs;

namespace xop_test {

// A function term as the graph compiler records it (a FuncInfo): the name of
// its result, its level, its operator code and its arguments written as
// add_term reads them.
struct Term {
  std::string name;
  int32_t level;
  int32_t code;
  std::vector<std::string> arguments;
};

class ExpressionOperator : public GraphSession {
 protected:
  void SetUp() override {
    GraphSession::SetUp();
    host_register_module("quvedoc", quvedoc);  // the summaries read the table through it
    graph_document_on();
    ASSERT_EQ(host_new_inst("yol", "exp_op", &op_, nullptr), 0) << log_;
    ASSERT_EQ(host_new_inst("Collection", "List", &terms_, nullptr), 0);
  }
  void TearDown() override {
    close();
    for (Object* o : {op_, terms_})
      if (o) host_delete(o);
    GraphSession::TearDown();
  }

  // The source: the table stored at `levels`, restored.
  void source(std::string_view levels, const std::vector<std::string>& columns,
              const std::vector<std::vector<Cell>>& rows,
              std::vector<std::pair<AttributeItem, AttributeItem>> data_scalars = {}) {
    const std::string path = stored(levels, columns, rows, {}, std::move(data_scalars));
    source_path_ = path;
    AttributeItem restore[] = {path_record(nullptr), item_obj_out(0), item_text(attr::stored_table_path, path),
                               item_ptr(attr::template_pool, store_pool_), item_obj(attr::string_manager, strings())};
    ASSERT_EQ(send(document(), sel::locate_document, std::span<AttributeItem>(restore)), 0) << log_;
    entry_ = restore[1].v.obj;
    dir_ = restore[0].v.ptr;
  }
  void term(const Term& t) { add_term(t.name, t.level, t.code, t.arguments); }

  // One level: the new table becomes the source (the old one closed).
  Status level(int32_t level, double* rows = nullptr) {
    AttributeItem items[] = {item_obj(0, entry_), path_record(dir_), item_obj(0, terms_), item_i32(0, level),
                             item_double(attr::stored_rows, -1)};
    const Status s = send(op_, sel::start_source, std::span<AttributeItem>(items));
    if (rows) *rows = items[4].v.d;
    if (failed(s)) {
      EXPECT_EQ(items[0].v.obj, nullptr);
      EXPECT_EQ(items[1].v.ptr, nullptr);
      return s;
    }
    close();
    entry_ = items[0].v.obj;
    dir_ = items[1].v.ptr;
    return s;
  }
  void close() {
    if (entry_) host_delete(entry_, 1, std::array{item_ptr(attr::keep_pool, store_pool_)}.data());
    if (dir_) send(document(), sel::release_path, path_record(dir_));
    entry_ = nullptr;
    dir_ = nullptr;
  }

  // Calls fn(first column) for each row of the current source (at most `limit`).
  template <typename Fn>
  void each_row(Fn fn, int limit = 100) {
    AttributeItem got[] = {item_of(attr::data_object, ty::object), item_of(attr::item_store, ty::pointer)};
    EXPECT_EQ(send(entry_, sel::get_attrs, std::span<AttributeItem>(got)), 0);
    Object* data = got[0].v.obj;
    read_scalars(data);
    Object* helper = nullptr;
    EXPECT_EQ(host_new_inst("YOL", "Table_helper", &helper, nullptr), 0);
    EXPECT_EQ(send(helper, sel::attach, item_obj(0, data), item_obj(0, strings()), item_stream(0, stream_of(got[1]))),
              0);
    const ColumnRecord* first = first_column_of(data, nullptr);
    for (int guard = 0; guard < limit; ++guard) {
      AttributeItem at_end = item_of(attr::at_end, ty::i32);
      if (failed(send(helper, sel::next, at_end)) || at_end.v.i32 != 0) break;
      fn(first);
    }
    host_delete(helper);
  }
  // The current source's column names, then its rows as texts.
  Rows table() {
    Rows out(1);
    AttributeItem got = item_of(attr::data_object, ty::object);
    EXPECT_EQ(send(entry_, sel::get_attrs, got), 0);
    for (const ColumnRecord* c = first_column_of(got.v.obj, nullptr); c; c = c->next)
      out[0].push_back(yolgstr_copy(strings(), c->name));
    each_row([&](const ColumnRecord* first) {
      std::vector<std::string> row;
      for (const ColumnRecord* c = first; c; c = c->next)
        row.push_back(cell_text(c, static_cast<const uint8_t*>(c->source)));
      out.push_back(std::move(row));
    });
    return out;
  }
  // A double column of the current source up to its last present value;
  // empty when there is no such column.
  std::vector<double> numbers(std::string_view column, int limit = 1000) {
    std::vector<double> out;
    each_row(
        [&](const ColumnRecord* first) {
          for (const ColumnRecord* c = first; c; c = c->next) {
            if (yolgstr_copy(strings(), c->name) != column) continue;
            double v = 0;
            std::memcpy(&v, c->source, sizeof v);
            out.push_back(v);
          }
        },
        limit);
    while (!out.empty() && expr_is_missing(out.back())) out.pop_back();
    return out;
  }
  // A scalar of the current source's data object (missing when it has none).
  double scalar(std::string_view name) {
    AttributeItem got = item_of(attr::data_object, ty::object);
    EXPECT_EQ(send(entry_, sel::get_attrs, got), 0);
    double value = expr_missing();
    for_each_scalar(got.v.obj, [&](const AttributeItem& key, const AttributeItem& v) {
      if (yolgstr_copy(strings(), static_cast<StringHandle>(key.v.ptr)) == name && v.type == ty::dbl) value = v.v.d;
    });
    return value;
  }

 public:
  // A format and display width given to a column of the current source.
  int64_t format_column(std::string_view column, std::string_view format, int32_t width) {
    AttributeItem got = item_of(attr::data_object, ty::object);
    if (Status s = send(entry_, sel::get_attrs, got); failed(s)) return s;
    for (const ColumnRecord* c = first_column_of(got.v.obj, nullptr); c; c = c->next) {
      if (yolgstr_copy(strings(), c->name) != column) continue;
      AttributeItem name = item_of(attr::format_name, ty::handle);
      name.v.ptr = graph_name(format);
      return send(got.v.obj, sel::set_col, item_i32(attr::column_number, c->number), name,
                  item_i32(attr::col_width, width));
    }
    return -1;
  }

 protected:
  // A term whose arguments are written as: "x" a column, "Max=3" a number
  // option, "SCALE='COUNT'" a text option, "Mode=&MULT" a dynamic-variable
  // option, "FREQ=:w" a named column, "&Q" a dynamic variable.
  void add_term(const std::string& name, int32_t level, int32_t code, const std::vector<std::string>& arguments) {
    auto& records = argument_records_.emplace_back();
    for (const std::string& text : arguments) {
      TermArgument a{};
      const size_t equals = text.find('=');
      std::string value = text;
      if (equals != std::string::npos) {
        a.option_name = graph_name(text.substr(0, equals));
        value = text.substr(equals + 1);
      }
      if (value[0] == '\'') {
        a.kind = termkind::text;
        a.value.text = graph_name(value.substr(1, value.size() - 2));
      } else if (value[0] == '&') {
        a.kind = termkind::dynamic;
        a.value.text = graph_name(value.substr(1));
      } else if (value[0] == ':') {
        a.kind = termkind::column;
        a.value.text = graph_name(value.substr(1));
      } else if (equals != std::string::npos) {
        a.kind = termkind::number;
        a.value.number = std::stod(value);
      } else {
        a.kind = termkind::column;
        a.value.text = graph_name(value);
      }
      records.push_back(a);
    }
    FuncInfo* f = &term_records_.emplace_back(FuncInfo{code, graph_name(name), level,
                                                               size32(records.size()), records.data(),
                                                               nullptr, nullptr});
    ASSERT_EQ(send(terms_, sel::add, item_ptr(attr::positional, f)), 0);
  }
  // A property of the current source's column.
  std::string property(std::string_view column, std::string_view name) {
    AttributeItem got = item_of(attr::data_object, ty::object);
    send(entry_, sel::get_attrs, got);
    for (const ColumnRecord* c = first_column_of(got.v.obj, nullptr); c; c = c->next) {
      if (yolgstr_copy(strings(), c->name) != column || !c->scalars) continue;
      const AttributeItem v = yolscvl(c->scalars, graph_name(name), false);
      char text[32];
      std::snprintf(text, sizeof text, "%g", v.type == ty::i32 ? double(v.v.i32) : v.v.d);
      return v.type ? text : "<none>";
    }
    return "<no column>";
  }
  int32_t terms_left() {
    AttributeItem n = item_of(attr::element_count, ty::i32);
    send(terms_, sel::get_attrs, n);
    return n.v.i32;
  }

  std::deque<std::vector<TermArgument>> argument_records_;  // the terms' records, kept while the test runs
  std::deque<FuncInfo> term_records_;
  Object* op_ = nullptr;
  Object* terms_ = nullptr;
  Object* entry_ = nullptr;
  void* dir_ = nullptr;
  std::string source_path_;  // where the last source was stored
  const double missing_ = expr_missing();
};

}  // namespace xop_test
using xop_test::ExpressionOperator;
