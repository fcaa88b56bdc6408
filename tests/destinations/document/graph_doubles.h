// What the graph road needs around the real document store: statistical
// graph templates compiled from their source by the graph template's own
// compiler (the `parse` PROC TEMPLATE's DEFINE STATGRAPH runs), a plain table
// template (TEST.GRAPHTEMPLATE) and a template path that restores them, and a
// destination that reads every row of the outputs it is given (GREAD).
// Tables are stored in and read back from the session's real graph document,
// as the road stores its own.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "destinations/statgraph/quvstgr.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/parsing/tokens.h"
#include "support/class_builder.h"
#include "tests/destinations/document/graph_tables.h"
#include "tests/yol/output/reading_destination.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/include/control_blocks.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/parser_driver.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/include/template_element.h"
#include "yolm/quvyolm.h"

namespace testing_support::graphs {

using Cell = std::variant<double, std::string, StringHandle>;

struct Store {
  std::vector<std::vector<std::string>> read;  // rows a reading destination got
  Object* strings = nullptr;  // the names' string manager
  Object* templ = nullptr;    // the graph template the template path restores
  std::map<std::string, std::string> scalars;  // of the last data object read
  // "Base.Document.Table" restores `table_template`.
  Object* table_template = nullptr;
  std::vector<std::string> drawn_with;  // the reading destinations' template classes
  std::map<Object*, std::pair<Object*, void*>> reading;  // destination → (data, transfer)
};
inline Store& store() {
  static Store s;
  return s;
}

inline StringHandle graph_name(std::string_view text) {
  return yolstxt(store().strings, text.data(), size32(text.size()));
}

// Writes a row's cells to their slots.
inline void fill_slots(const std::vector<Cell>& row, uint8_t* slots) {
  for (size_t k = 0; k < row.size(); ++k) {
    uint8_t* at = slots + k * 16;
    if (const double* v = std::get_if<double>(&row[k])) std::memcpy(at, v, 8);
    else if (const StringHandle* h = std::get_if<StringHandle>(&row[k])) std::memcpy(at, h, sizeof *h);
    else {
      const std::string& s = std::get<std::string>(row[k]);
      std::memset(at, ' ', 16);
      std::memcpy(at, s.data(), std::min<size_t>(s.size(), 16));
    }
  }
}

// A table of the columns (named as slot_table names them) and rows stored at
// `levels` of the graph document; `data_scalars` go on its data object,
// `entry_scalars` on its output. Answers the stored path text ("" when it
// could not be stored).
inline std::string stored_table(Object* dm, Object* strings, Pool* pool, std::string_view levels,
                                const std::vector<std::string>& columns, const std::vector<std::vector<Cell>>& rows,
                                std::vector<AttributeItem> entry_scalars = {},
                                std::vector<std::pair<AttributeItem, AttributeItem>> data_scalars = {}) {
  size_t next = 0;
  return store_slot_table(
      dm, strings, pool, levels, columns,
      [&](uint8_t* slots) {
        if (next == rows.size()) return false;
        fill_slots(rows[next++], slots);
        return true;
      },
      std::move(entry_scalars), std::move(data_scalars));
}

// ---- The templates and the template path ----

// A statistical graph template compiled from the statements between DEFINE
// STATGRAPH Graph.Scatter and its END, its texts in `strings`, into `*out`
// (null when they do not compile: a definition that fails is no template),
// made and named as DEFINE makes and names it. The caller deletes it.
inline Status compiled_graph(Object* strings, std::string_view statements, Object** out) {
  *out = nullptr;
  Object* g = nullptr;
  AttributeItem named[2] = {item_of(attr::name, ty::handle), item_i32(attr::tmpl_kind, tkind::plain_text)};
  named[0].v.ptr = yolstxt(strings, "Scatter", 7);
  AttributeItem make[4] = {item_obj(attr::string_manager, strings), item_text(attr::alias, "STATGRAPH"), named[0],
                           item_i32(attr::output_properties, -1)};
  Status s = host_new_inst("TEMPLATE", "STATGRAPH", &g, nullptr, 4, make);
  if (failed(s) || !g) return failed(s) ? s : st::out_of_memory;
  if (s = send(g, sel::set_attrs, std::span(named)); failed(s)) {
    host_delete(g);
    return s;
  }
  Tokenizer tokens(statements);
  ParseControl control{};
  AttributeItem items[2] = {item_ptr(attr::positional, &control), item_ptr(attr::token_track, &tokens)};
  s = send(g, sel::parse, std::span(items));
  if (!failed(s) && control.state != parse_state::ok) s = st::bad_item;
  if (failed(s)) {
    host_delete(g);
    return s;
  }
  *out = g;
  return 0;
}

// The statements of a graph of one overlay holding a scatter plot with the
// options given, after the statements `before` (DYNAMIC ...).
inline std::string scatter(std::string_view options, std::string_view before = "") {
  return std::string(before) + " layout overlay; scatterplot " + std::string(options) + "; endlayout;";
}

// The graph template the template path restores from now on, compiled from
// `statements` (the one before deleted).
inline void graph_source(std::string_view statements) {
  if (store().templ) host_delete(store().templ);
  EXPECT_EQ(compiled_graph(store().strings, statements, &store().templ), 0) << statements;
}

// The modules the graph templates need: the graph classes and the template
// compiler's writing side.
inline void register_graph_modules() {
  host_register_module("quvyolm", quvyolm);
  host_register_module("quvstgr", quvstgr);
}

// A table template names no graph terms.
inline Status template_terms(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* terms = nullptr;
  const Status s = host_new_inst("Collection", "AssociativeArray", &terms, nullptr);
  if (count > 0) answer_obj(items[0], terms);
  return s;
}
inline Status template_get(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::view_class) it = item_text(it.id, "TABLE_VIEW");
    else if (it.id == attr::name) it.v.ptr = graph_name("Graph.Scatter");
  }
  return 0;
}
inline Status nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }
inline Status paths_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return 0;
  const std::string name = items[0].type == ty::handle
                               ? yolgstr_copy(store().strings, static_cast<StringHandle>(items[0].v.ptr))
                               : std::string(items[0].text_view());
  answer_obj(items[3], name == kGraphTableTemplate ? store().table_template : store().templ);
  return 0;
}

// ---- The reading destination ----

inline std::string cell_text(const ColumnRecord* c, const uint8_t* v) {
  return routing::read_cell(c, v, store().strings);
}

// Calls `fn(key, value)` for each scalar of a data object, in the set's order.
template <typename Fn>
inline void for_each_scalar(Object* data, Fn fn) {
  AttributeItem set = item_of(attr::scalar_name, ty::object);
  if (failed(send(data, sel::get_attrs, set)) || !set.v.obj) return;
  AttributeItem iter = item_obj_out(attr::positional);
  if (failed(send(set.v.obj, sel::new_iter, iter))) return;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, 0)};
    if (failed(send(iter.v.obj, sel::get_attrs, std::span<AttributeItem>(at))) || at[0].v.i32) break;
    fn(at[1], at[2]);
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
}

// The data object's scalars as "name" → value text.
inline void read_scalars(Object* data) {
  store().scalars.clear();
  for_each_scalar(data, [](const AttributeItem& key_item, const AttributeItem& value) {
    const std::string key = yolgstr_copy(store().strings, static_cast<StringHandle>(key_item.v.ptr));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value.v.d);
    store().scalars[key] =
        value.type == ty::handle ? yolgstr_copy(store().strings, static_cast<StringHandle>(value.v.ptr)) : text;
  });
}

// The rows a transfer delivers (items as process_data gets them), as texts.
inline void delivered_rows(Object* data, AttributeItem* items, std::vector<std::vector<std::string>>* texts) {
  AttributeItem layout[] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  send(data, sel::get_attrs, std::span<AttributeItem>(layout));
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  for (int32_t r = 0; row && r < items[1].v.i32; ++r) {
    std::vector<std::string> text;
    for (auto* c = static_cast<const ColumnRecord*>(layout[0].v.ptr); c; c = c->next)
      text.push_back(cell_text(c, row + int64_t{r} * layout[1].v.i32 + c->row_offset));
    texts->push_back(std::move(text));
  }
}

inline Status reader_call(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  auto& reading = store().reading;
  if (selector == sel::add_output && count > 0) {
    const auto* out = static_cast<const OutputInterface*>(items[0].v.ptr);
    if (!out || !out->data) return 0;
    AttributeItem transfer = item_of(attr::transfer, ty::pointer);
    Status s = send(out->data, sel::init_transfer, transfer, item_obj(attr::reader, self),
                    item_i32(attr::callback, sel::process_data));
    reading[self] = {out->data, transfer.v.ptr};
    read_scalars(out->data);
    store().drawn_with.push_back(out->templ ? out->templ->cls->layout->class_name : "");
    return s;
  }
  if (selector == sel::end_output) {
    auto it = reading.find(self);
    if (it != reading.end() && it->second.second) send(it->second.first, sel::term_transfer, item_ptr(0, it->second.second));
    if (it != reading.end()) reading.erase(it);
    return 0;
  }
  if (selector != sel::process_data || count < 6 || !reading.count(self)) return 0;
  delivered_rows(reading[self].first, items, &store().read);
  return 0;
}

// A destination of the package that reads its outputs' rows.
inline void add_reading_destination(const std::string& package) {
  std::vector<TestMethod> reader = {{sel::new_, routing::adapter_new, 0},
                                    {sel::delete_, routing::adapter_delete, 1},
                                    {sel::set_attrs, routing::adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::directory_start, sel::dirf, sel::presentation, sel::sel, sel::dataset,
                    sel::end_run, sel::refresh, sel::release_context, sel::page, sel::title, sel::event})
    reader.push_back({s, routing::adapter_call, 1});
  for (int32_t s : {sel::add_output, sel::end_output, sel::process_data}) reader.push_back({s, reader_call, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(routing::AdapterData)), reader, {}});
}

// Every class above, and the reading destination GREAD.
inline void add_graph_doubles() {
  register_graph_modules();
  add_test_class({"TEST", "GRAPHTEMPLATE", "BASE.OBJECT", 8,
                  {{sel::get_unresolved_terms, template_terms, 1},
                   {sel::get_attrs, template_get, 1},
                   {sel::export_interface, nothing, 1}},
                  {}});
  add_test_class({"TEST", "GRAPHPATHS", "BASE.OBJECT", 8, {{sel::restore, paths_restore, 1}}, {}});
  add_reading_destination("GREAD");
}

}  // namespace testing_support::graphs
