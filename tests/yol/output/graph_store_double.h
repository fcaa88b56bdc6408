// Doubles for the graph road, kept small: stored tables of the graph document
// held in memory (a document manager that restores them by path and counts
// the directories it closes, their entries, and a table helper that moves
// each stored row to its data object's column sources), a graph template
// whose unresolved terms are a name → kind collection, a template path that
// restores it, and a destination that reads every row of the data objects it
// is given.
#pragma once
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "host/methods.h"
#include "host/pools.h"
#include "support/class_builder.h"
#include "tests/yol/output/graph_document_double.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"

namespace testing_support::graphs {

using Cell = std::variant<double, std::string, StringHandle>;

struct StoredTable {
  Object* data = nullptr;  // a YOL.DATA whose columns' sources are `slots`
  std::vector<std::vector<Cell>> rows;
  std::vector<uint8_t> slots;
  std::vector<int32_t> offsets;
  Object* entry_scalars = nullptr;
};

struct Store {
  std::map<std::string, StoredTable> tables;
  std::map<Object*, StoredTable*> entries;           // entry object → table
  std::map<Object*, std::pair<StoredTable*, int64_t>> helpers;  // helper → (table, row)
  std::vector<std::pair<std::string, int32_t>> terms;  // the template's unresolved terms
  std::vector<std::vector<std::string>> read;           // rows a reading destination got
  int32_t closed = 0;
  int32_t attached = 0;
  Object* strings = nullptr;  // the names' string manager
  Object* templ = nullptr;
  std::map<Object*, std::pair<Object*, void*>> reading;  // destination → (data, transfer)
  std::map<std::string, std::string> scalars;             // of the last data object read
  // What the internal document (package DOCUMENT) stores: the columns and
  // rows of its outputs, kept as the table "<joined>" when one ends, and the
  // paths asked of the store that it answered with that table (the first
// output it stored).
  std::vector<std::pair<StringHandle, bool>> stored_columns;  // name, text
  std::vector<std::vector<Cell>> stored_rows;
  std::vector<std::vector<std::string>> document_read;
  std::vector<std::string> asked;
};
inline Store& store() {
  static Store s;
  return s;
}

inline StringHandle graph_name(std::string_view text) {
  return yolstxt(store().strings, text.data(), static_cast<int32_t>(text.size()));
}

// Moves row `r` of the table to its columns' sources.
inline void scatter(StoredTable& t, int64_t r) {
  for (size_t k = 0; k < t.offsets.size(); ++k) {
    uint8_t* at = t.slots.data() + t.offsets[k];
    const Cell& c = t.rows[static_cast<size_t>(r)][k];
    if (const double* v = std::get_if<double>(&c)) std::memcpy(at, v, 8);
    else if (const StringHandle* h = std::get_if<StringHandle>(&c)) std::memcpy(at, h, sizeof *h);
    else {
      const std::string& s = std::get<std::string>(c);
      std::memset(at, ' ', 16);
      std::memcpy(at, s.data(), std::min<size_t>(s.size(), 16));
    }
  }
}

inline Status manager_locate(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  auto it = store().tables.find(std::string(items[2].text_view()));
  if (it == store().tables.end() && store().tables.count("<joined>")) {
    store().asked.emplace_back(items[2].text_view());
    it = store().tables.find("<joined>");
  }
  if (it == store().tables.end()) return st::make(0x8001F8A1u);
  Object* entry = nullptr;
  Status s = host_new_inst("TEST", "GRAPHENTRY", &entry, nullptr);
  if (failed(s)) return s;
  store().entries[entry] = &it->second;
  items[0].v.ptr = &it->second;
  items[1] = item_obj(items[1].id, entry);
  return 0;
}
inline Status manager_close(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  ++store().closed;
  return 0;
}
inline Status entry_get(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  StoredTable* t = store().entries[self];
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::data_object) answer_obj(it, t->data);
    else if (it.id == attr::scalar_name) answer_obj(it, t->entry_scalars);
    else if (it.id == attr::item_store) it.v.ptr = t;
  }
  return 0;
}
inline Status entry_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  store().entries.erase(self);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}
inline Status helper_attach(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3) return st::bad_item;
  ++store().attached;
  store().helpers[self] = {static_cast<StoredTable*>(items[2].v.ptr), -1};
  return 0;
}
inline Status helper_get(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items))
    if (it.id == attr::stored_rows) it.v.d = static_cast<double>(store().helpers[self].first->rows.size());
  return 0;
}
inline Status helper_next(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto& [t, row] = store().helpers[self];
  const bool end = ++row >= static_cast<int64_t>(t->rows.size());
  if (!end) scatter(*t, row);
  if (count > 0) items[0].v.i32 = end ? 1 : 0;
  return 0;
}
inline Status helper_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  store().helpers.erase(self);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}
inline Status nothing(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) { return 0; }

inline Status template_terms(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Object* terms = nullptr;
  Status s = host_new_inst("Collection", "AssociativeArray", &terms, nullptr);
  for (const auto& [name, kind] : store().terms) {
    AttributeItem pair[] = {item_of(0, ty::handle), item_i32(0, kind)};
    pair[0].v.ptr = graph_name(name);
    if (!failed(s)) s = send(terms, sel::add, std::span<AttributeItem>(pair));
  }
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
inline Status paths_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count >= 4) answer_obj(items[3], store().templ);
  return 0;
}

// The reading destination: every row of its outputs' data, as texts ("%g"
// for numbers, "." for the missing value, trailing blanks cut).
inline std::string cell_text(const ColumnRecord* c, const uint8_t* v) {
  if (c->type != coltype::number) {
    std::string s(reinterpret_cast<const char*>(v), static_cast<size_t>(c->width));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  uint64_t bits = 0;
  std::memcpy(&bits, v, 8);
  if (bits > 0xFFFEFFFFFFFFFFFFull) return ".";
  double d = 0;
  std::memcpy(&d, v, 8);
  char text[32];
  std::snprintf(text, sizeof text, "%g", d);
  return text;
}

// The data object's scalars as "name" → value text.
inline void read_scalars(Object* data) {
  store().scalars.clear();
  AttributeItem set = item_of(attr::scalar_name, ty::object);
  if (failed(send(data, sel::get_attrs, set)) || !set.v.obj) return;
  AttributeItem iter = item_obj_out(attr::positional);
  if (failed(send(set.v.obj, sel::new_iter, iter))) return;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, 0)};
    if (failed(send(iter.v.obj, sel::get_attrs, std::span<AttributeItem>(at))) || at[0].v.i32) break;
    const std::string key = yolgstr_copy(store().strings, static_cast<StringHandle>(at[1].v.ptr));
    char text[32];
    std::snprintf(text, sizeof text, "%g", at[2].v.d);
    store().scalars[key] =
        at[2].type == ty::handle ? yolgstr_copy(store().strings, static_cast<StringHandle>(at[2].v.ptr)) : text;
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
}

// The internal document's stored table from what it read.
inline void keep_document_table() {
  if (store().tables.count("<joined>")) return;  // the first table it stored
  StoredTable& t = store().tables["<joined>"];
  t.rows = store().stored_rows;
  t.slots.assign(store().stored_columns.size() * 16, 0);
  host_new_inst("yol", "data", &t.data, nullptr);
  for (size_t k = 0; k < store().stored_columns.size(); ++k) {
    const auto& [name, text] = store().stored_columns[k];
    t.offsets.push_back(static_cast<int32_t>(k * 16));
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = name;
    send(t.data, sel::new_col, n, item_i32(attr::value_type, text ? coltype::text : coltype::number),
         item_i32(attr::length, text ? 16 : 8), item_ptr(attr::source, t.slots.data() + k * 16));
  }
}

inline bool is_document(Object* self) { return self->cls->layout->package == "DOCUMENT"; }

inline Status reader_call(Object* self, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  auto& reading = store().reading;
  if (selector == sel::add_output && count > 0) {
    const auto* out = static_cast<const OutputInterface*>(items[0].v.ptr);
    if (!out || !out->data) return 0;
    AttributeItem transfer = item_of(attr::transfer, ty::pointer);
    Status s = send(out->data, sel::init_transfer, transfer, item_obj(attr::reader, self),
                    item_i32(attr::callback, sel::process_data));
    reading[self] = {out->data, transfer.v.ptr};
    if (!is_document(self)) read_scalars(out->data);
    if (is_document(self)) {
      store().stored_columns.clear();
      store().stored_rows.clear();
      AttributeItem first = item_of(attr::first_column, ty::v64);
      send(out->data, sel::get_attrs, first);
      for (auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next)
        store().stored_columns.emplace_back(c->name, c->type != coltype::number);
    }
    return s;
  }
  if (selector == sel::end_output) {
    auto it = reading.find(self);
    if (it != reading.end() && it->second.second) send(it->second.first, sel::term_transfer, item_ptr(0, it->second.second));
    if (it != reading.end()) reading.erase(it);
    if (is_document(self)) keep_document_table();
    return 0;
  }
  if (selector != sel::process_data || count < 6 || !reading.count(self)) return 0;
  Object* data = reading[self].first;
  AttributeItem layout[] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  send(data, sel::get_attrs, std::span<AttributeItem>(layout));
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  for (int32_t r = 0; row && r < items[1].v.i32; ++r) {
    std::vector<std::string> cells;
    std::vector<Cell> stored;
    for (auto* c = static_cast<const ColumnRecord*>(layout[0].v.ptr); c; c = c->next) {
      const uint8_t* v = row + int64_t{r} * layout[1].v.i32 + c->row_offset;
      cells.push_back(cell_text(c, v));
      double d = 0;
      std::memcpy(&d, v, 8);
      if (c->type == coltype::number) stored.emplace_back(d);
      else stored.emplace_back(cells.back());
    }
    if (is_document(self)) {
      store().document_read.push_back(cells);
      store().stored_rows.push_back(stored);
    } else {
      store().read.push_back(cells);
    }
  }
  return 0;
}

// A destination of the package that reads its outputs' rows.
inline void add_reading_destination(const std::string& package) {
  std::vector<TestMethod> reader = {{sel::new_, routing::adapter_new, 0}, {sel::delete_, routing::adapter_delete, 1},
                                    {sel::set_attrs, routing::adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::directory_start, sel::dirf, sel::presentation, sel::sel, sel::dataset,
                    sel::end_run, sel::refresh, sel::release_context, sel::page, sel::title, sel::event})
    reader.push_back({s, routing::adapter_call, 1});
  for (int32_t s : {sel::add_output, sel::end_output, sel::process_data}) reader.push_back({s, reader_call, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(routing::AdapterData)), reader, {}});
}

// Every class above, and the reading destination GREAD.
inline void add_graph_doubles() {
  add_graph_document_doubles();
  add_test_class({"TEST", "GRAPHSTORE", "BASE.OBJECT", 8,
                  {{sel::locate_document, manager_locate, 1},
                   {sel::release_path, manager_close, 1},
                   {sel::properties, graph_manager_properties, 1}}, {}});
  add_test_class({"TEST", "GRAPHENTRY", "BASE.OBJECT", 8,
                  {{sel::get_attrs, entry_get, 1}, {sel::delete_, entry_delete, 1}}, {}});
  add_test_class({"YOL", "TABLE_HELPER", "BASE.OBJECT", 8,
                  {{sel::attach, helper_attach, 1},
                   {sel::get_attrs, helper_get, 1},
                   {sel::next, helper_next, 1},
                   {sel::detach, nothing, 1},
                   {sel::delete_, helper_delete, 1}},
                  {}});
  add_test_class({"TEST", "GRAPHTEMPLATE", "BASE.OBJECT", 8,
                  {{sel::get_unresolved_terms, template_terms, 1},
                   {sel::get_attrs, template_get, 1},
                   {sel::export_interface, nothing, 1}},
                  {}});
  add_test_class({"TEST", "GRAPHPATHS", "BASE.OBJECT", 8, {{sel::restore, paths_restore, 1}}, {}});
  add_reading_destination("GREAD");
}

}  // namespace testing_support::graphs
