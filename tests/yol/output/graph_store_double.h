// Doubles for the graph road, kept small: stored tables of the graph document
// held in memory (a document manager that restores them by path and counts
// the directories it closes, their entries, and a table helper that moves
// each stored row to its data object's column sources), a graph template
// whose unresolved terms are a name → kind collection, a template path that
// restores it, and a destination that reads every row of the data objects it
// is given.
#pragma once
#include <deque>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "host/methods.h"
#include "host/pools.h"
#include "support/class_builder.h"
#include "tests/yol/output/graph_document_double.h"
#include "tests/yol/output/reading_destination.h"
#include "tests/yol/output/routing_fixture.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/output/graph/graph_road.h"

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
  // A statistical graph template (TEST.STATGRAPH): its dynamic variables and
  // highest level; "Base.Document.Table" restores `table_template`.
  struct Variable {
    std::string name;
    int32_t level;
    std::string expression;
    std::string label;
  };
  std::vector<Variable> variables;
  std::vector<Variable> expressions;
  std::deque<GraphVariable> variable_records;
  std::vector<int32_t> expression_levels;  // the levels the expression operator computed
  int32_t top_level = 0;
  Object* table_template = nullptr;
  // What the document manager was asked to store: the paths it handed out
  // (in a pool of its own), the directories made, the template names of the
  // outputs stored, and the rows its writing helpers got.
  Pool* path_pool = nullptr;
  std::vector<std::string> made_dirs;
  std::vector<std::string> made_outputs;
  int32_t removed = 0;
  struct Writing {
    Object* data = nullptr;
    std::string path;
    std::vector<std::vector<Cell>> rows;
  };
  std::map<Object*, Writing> writers;
  // What the interfaces said: the reading destinations' template classes,
  // and the internal document's template names, graph templates and routes.
  std::vector<std::string> drawn_with;
  struct Seen {
    std::string template_name;
    bool graph_template;
    int32_t route;
    bool graph_template_attribute;  // the output object's 3691 is the interface's graph template
  };
  std::vector<Seen> document_seen;
  // The document destination went while stored entries or helpers were open.
  bool closed_in_use = false;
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

// "\\" and the path record's levels, as the store names its entries.
inline std::string path_text(OutputPathNode* node) {
  std::string out = "\\";
  char* text = nullptr;
  int32_t length = 0;
  if (node && !failed(yolforp(node, store().path_pool, pathform::names, '\\', 0, nullptr, &text, &length)) && text) {
    out.append(text, static_cast<size_t>(length));
    pool_free(store().path_pool, text);
  }
  return out;
}

// A stored table at `path` of the columns (name, is text) and rows given; its
// data object is set up, so that it can be put again. Kept once: a path
// already stored stays as it is.
inline StoredTable* make_stored(const std::string& path, const std::vector<std::pair<StringHandle, bool>>& columns,
                                const std::vector<std::vector<Cell>>& rows) {
  if (store().tables.count(path)) return nullptr;
  StoredTable& t = store().tables[path];
  t.rows = rows;
  t.slots.assign(columns.size() * 16 + 8, 0);
  host_new_inst("yol", "data", &t.data, nullptr);
  for (size_t k = 0; k < columns.size(); ++k) {
    const auto& [name, text] = columns[k];
    t.offsets.push_back(static_cast<int32_t>(k * 16));
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = name;
    send(t.data, sel::new_col, n, item_i32(attr::value_type, text ? coltype::text : coltype::number),
         item_i32(attr::length, text ? 16 : 8), item_ptr(attr::source, t.slots.data() + k * 16));
  }
  send(t.data, sel::odo_init);
  return &t;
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
inline Status manager_parse_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  if (!store().path_pool) store().path_pool = wmrpc(0, 1024, 0, nullptr);
  auto* parent = static_cast<OutputPathNode*>(items[0].v.ptr);
  const std::string given(items[1].text_view());
  std::string name = given;
  const std::string above = parent ? path_text(parent) + "\\" : "\\";
  for (int32_t n = 2; store().tables.count(above + name); ++n) name = given + "_" + std::to_string(n);
  OutputPathNode* node = parent;
  Status s = yoladdp(&node, store().path_pool, 0, name.data(), static_cast<int32_t>(name.size()), 0, nullptr, 0, 0, 0);
  items[0].v.ptr = node;
  return s;
}
// The directory made stays open at the path's last level, as a document
// leaves it: its handle here is its place in `made_dirs`, counted from 1.
inline Status manager_make_dir(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  auto* path = static_cast<OutputPathNode*>(items[0].v.ptr);
  store().made_dirs.push_back(path_text(path));
  path->results_dir = store().made_dirs.size();
  return 0;
}
inline Status manager_make_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2 || !items[1].v.ptr) return st::bad_item;
  const auto* out = static_cast<const OutputInterface*>(items[1].v.ptr);
  store().made_outputs.push_back(out->template_name ? yolgstr_copy(store().strings, out->template_name) : "");
  return 0;
}
inline Status manager_remove_path(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items[0].v.ptr) return st::bad_item;
  ++store().removed;
  items[0].v.ptr = static_cast<OutputPathNode*>(items[0].v.ptr)->parent;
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
  // The stored entry's item handle (2414) is the table's address here.
  if (count < 3 || items[2].type != ty::pointer) return st::bad_item;
  ++store().attached;
  store().helpers[self] = {reinterpret_cast<StoredTable*>(stream_of(items[2])), -1};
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
  store().writers.erase(self);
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
// The statistical graph template's collections, by the item asked for:
// its terms (name → kind) and its dynamic variables (name → record).
inline Status statgraph_collections(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                    AttributeItem* items, Callable* callable) {
  if (count < 1) return st::bad_item;
  if (items[0].id != attr::dynamic_variables && items[0].id != attr::graph_expressions)
    return template_terms(self, context, selector, count, items, callable);
  Object* variables = nullptr;
  Status s = host_new_inst("Collection", "AssociativeArray", &variables, nullptr);
  for (const auto& v : items[0].id == attr::dynamic_variables ? store().variables : store().expressions) {
    if (failed(s)) break;
    const StringHandle label = v.label.empty() ? nullptr : graph_name(v.label);
    const GraphVariable& record = store().variable_records.emplace_back(
        GraphVariable{v.level, v.expression.data(), static_cast<int32_t>(v.expression.size()), label});
    AttributeItem pair[] = {item_of(0, ty::handle), item_ptr(0, const_cast<GraphVariable*>(&record))};
    pair[0].v.ptr = graph_name(v.name);
    s = send(variables, sel::add, std::span<AttributeItem>(pair));
  }
  answer_obj(items[0], variables);
  return s;
}
inline Status statgraph_export(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::graph_top_level) it.v.i32 = store().top_level;
    else if (it.id == attr::graph_variable_count) it.v.i32 = static_cast<int32_t>(store().variables.size());
    else if (it.id == attr::graph_term_count) it.v.i32 = static_cast<int32_t>(store().terms.size());
    else if (it.id == attr::graph_expression_count) it.v.i32 = static_cast<int32_t>(store().expressions.size());
  }
  return 0;
}
inline Status paths_restore(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 4) return 0;
  const std::string name = items[0].type == ty::handle
                               ? yolgstr_copy(store().strings, static_cast<StringHandle>(items[0].v.ptr))
                               : std::string(items[0].text_view());
  answer_obj(items[3], name == kGraphTableTemplate ? store().table_template : store().templ);
  return 0;
}

// The reading destination: every row of its outputs' data, as texts ("%g"
// for numbers, "." for the missing value, trailing blanks cut).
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

// The internal document's stored table from what it read: as "<joined>"
// (the first table it stored) and under the output's own path.
inline void keep_document_table(const OutputInterface* out) {
  make_stored("<joined>", store().stored_columns, store().stored_rows);
  auto* node = out ? static_cast<OutputPathNode*>(out->path_node) : nullptr;
  if (!node || !out->name) return;
  std::string path = "\\";
  if (node->parent) path = path_text(node->parent) + "\\";
  make_stored(path + std::string(output_path_name(node), static_cast<size_t>(node->name_length)),
              store().stored_columns, store().stored_rows);
}

inline bool is_document(Object* self) { return self->cls->layout->package == "DOCUMENT"; }

// The rows a transfer delivers (items as process_data gets them), as texts
// and as stored cells.
inline void delivered_rows(Object* data, AttributeItem* items, std::vector<std::vector<std::string>>* texts,
                           std::vector<std::vector<Cell>>* cells) {
  AttributeItem layout[] = {item_of(attr::first_column, ty::v64), item_of(attr::row_length, ty::i32)};
  send(data, sel::get_attrs, std::span<AttributeItem>(layout));
  const auto* row = static_cast<const uint8_t*>(items[0].v.ptr);
  for (int32_t r = 0; row && r < items[1].v.i32; ++r) {
    std::vector<std::string> text;
    std::vector<Cell> stored;
    for (auto* c = static_cast<const ColumnRecord*>(layout[0].v.ptr); c; c = c->next) {
      const uint8_t* v = row + int64_t{r} * layout[1].v.i32 + c->row_offset;
      text.push_back(cell_text(c, v));
      double d = 0;
      std::memcpy(&d, v, 8);
      if (c->type == coltype::number) stored.emplace_back(d);
      else stored.emplace_back(text.back());
    }
    texts->push_back(std::move(text));
    cells->push_back(std::move(stored));
  }
}

// The columns of a data object as the store keeps them: name, is text.
inline std::vector<std::pair<StringHandle, bool>> stored_columns_of(Object* data) {
  std::vector<std::pair<StringHandle, bool>> out;
  AttributeItem first = item_of(attr::first_column, ty::v64);
  send(data, sel::get_attrs, first);
  for (auto* c = static_cast<const ColumnRecord*>(first.v.ptr); c; c = c->next)
    out.emplace_back(c->name, c->type != coltype::number);
  return out;
}

// A data object's scalars onto another data object.
inline void copy_scalars(Object* from, Object* to) {
  for_each_scalar(from, [to](AttributeItem key, AttributeItem value) {
    key.id = attr::scalar_name;
    value.id = attr::scalar_value;
    send(to, sel::scalar_set, key, value);
  });
}

// The writing table helper: rows of the data object it was begun with, kept
// as a stored table at the path it was given when it ends.
inline Status writer_begin(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 3 || items[2].type != ty::pointer) return st::bad_item;
  const IsHandle dir = stream_of(items[2]);
  if (dir < 1 || dir > store().made_dirs.size()) return st::bad_item;
  store().writers[self] = {items[0].v.obj, store().made_dirs[dir - 1], {}};
  return 0;
}
inline Status writer_rows(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  auto it = store().writers.find(self);
  if (count < 6 || it == store().writers.end()) return 0;
  std::vector<std::vector<std::string>> texts;
  delivered_rows(it->second.data, items, &texts, &it->second.rows);
  return 0;
}
inline Status writer_end(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  auto it = store().writers.find(self);
  if (it == store().writers.end()) return st::bad_item;
  const Store::Writing& w = it->second;
  if (StoredTable* t = make_stored(w.path, stored_columns_of(w.data), w.rows)) copy_scalars(w.data, t->data);
  store().writers.erase(it);
  return 0;
}

// The expression operator, in its least form: each expression of the level
// is a constant text, which becomes a column of that value on every row of a
// new stored table (the old one's columns and rows first); the expressions
// computed leave the collection, and the new entry and its table come back.
inline Status expression_start(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 5 || items[0].type != ty::object) return st::bad_item;
  auto found = store().entries.find(items[0].v.obj);
  if (found == store().entries.end()) return st::bad_item;
  const StoredTable* old = found->second;
  std::string path;
  for (const auto& [key, t] : store().tables)
    if (&t == old) path = key;
  const int32_t level = items[3].v.i32;
  store().expression_levels.push_back(level);
  std::vector<std::pair<StringHandle, bool>> columns = stored_columns_of(old->data);
  std::vector<std::vector<Cell>> rows = old->rows;
  for (const auto& e : store().expressions) {
    if (e.level != level) continue;
    columns.emplace_back(graph_name(e.name), false);
    for (auto& row : rows) row.emplace_back(std::stod(e.expression));
    AttributeItem key = item_of(attr::scalar_name, ty::handle);
    key.v.ptr = graph_name(e.name);
    send(items[2].v.obj, sel::remove, key);
  }
  StoredTable* t = make_stored(path + "+" + std::to_string(level), columns, rows);
  if (!t) return st::bad_item;
  Object* entry = nullptr;
  if (Status s = host_new_inst("TEST", "GRAPHENTRY", &entry, nullptr); failed(s)) return s;
  store().entries[entry] = t;
  items[0] = item_obj(items[0].id, entry);
  items[1].v.ptr = t;
  return 0;
}

// The document destination goes: nothing of its store may be open then.
inline Status document_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable* callable) {
  if (!store().entries.empty() || !store().helpers.empty()) store().closed_in_use = true;
  return routing::adapter_delete(self, context, selector, count, items, callable);
}

// The document destination is also the graph document: it answers the
// document manager and its current directory as the document destination
// does, a path text (the root: tables go at the top).
inline Status document_get(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::document_manager) answer_obj(it, g_graph_manager);
    else if (it.id == attr::document_directory) it = item_text(it.id, "\\");
  }
  (void)self, (void)context, (void)selector;
  return 0;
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
    if (!is_document(self)) {
      read_scalars(out->data);
      store().drawn_with.push_back(out->templ ? out->templ->cls->layout->class_name : "");
    } else {
      store().stored_columns = stored_columns_of(out->data);
      store().stored_rows.clear();
      AttributeItem kept = item_of(attr::graph_template, ty::object);
      send(out->output, sel::get_attrs, kept);
      store().document_seen.push_back({out->template_name ? yolgstr_copy(store().strings, out->template_name) : "",
                                       out->graph_template != nullptr, out->route,
                                       kept.v.obj == out->graph_template});
    }
    return s;
  }
  if (selector == sel::end_output) {
    auto it = reading.find(self);
    if (it != reading.end() && it->second.second) send(it->second.first, sel::term_transfer, item_ptr(0, it->second.second));
    if (it != reading.end()) reading.erase(it);
    if (is_document(self)) keep_document_table(count > 0 ? static_cast<const OutputInterface*>(items[0].v.ptr) : nullptr);
    return 0;
  }
  if (selector != sel::process_data || count < 6 || !reading.count(self)) return 0;
  std::vector<std::vector<std::string>> texts;
  std::vector<std::vector<Cell>> cells;
  delivered_rows(reading[self].first, items, &texts, &cells);
  auto& read = is_document(self) ? store().document_read : store().read;
  read.insert(read.end(), texts.begin(), texts.end());
  if (is_document(self)) store().stored_rows.insert(store().stored_rows.end(), cells.begin(), cells.end());
  return 0;
}

// A destination of the package that reads its outputs' rows.
inline void add_reading_destination(const std::string& package) {
  std::vector<TestMethod> reader = {{sel::new_, routing::adapter_new, 0},
                                    {sel::delete_, package == "DOCUMENT" ? document_delete : routing::adapter_delete, 1},
                                    {sel::set_attrs, routing::adapter_set, 1}};
  for (int32_t s : {sel::init, sel::term, sel::directory_start, sel::dirf, sel::presentation, sel::sel, sel::dataset,
                    sel::end_run, sel::refresh, sel::release_context, sel::page, sel::title, sel::event})
    reader.push_back({s, routing::adapter_call, 1});
  for (int32_t s : {sel::add_output, sel::end_output, sel::process_data}) reader.push_back({s, reader_call, 1});
  if (package == "DOCUMENT") reader.push_back({sel::get_attrs, document_get, 1});
  add_test_class({package, "ODA", "YOL.YOL", static_cast<int32_t>(sizeof(routing::AdapterData)), reader, {}});
}

// Every class above, and the reading destination GREAD.
inline void add_graph_doubles() {
  add_graph_document_doubles();
  add_test_class({"TEST", "GRAPHSTORE", "BASE.OBJECT", 8,
                  {{sel::locate_document, manager_locate, 1},
                   {sel::release_path, manager_close, 1},
                   {sel::find_document_path, manager_parse_path, 1},
                   {sel::make_dir, manager_make_dir, 1},
                   {sel::make_output, manager_make_output, 1},
                   {sel::remove_path, manager_remove_path, 1},
                   {sel::properties, graph_manager_properties, 1}}, {}});
  add_test_class({"TEST", "GRAPHENTRY", "BASE.OBJECT", 8,
                  {{sel::get_attrs, entry_get, 1}, {sel::delete_, entry_delete, 1}}, {}});
  add_test_class({"YOL", "TABLE_HELPER", "BASE.OBJECT", 8,
                  {{sel::attach, helper_attach, 1},
                   {sel::get_attrs, helper_get, 1},
                   {sel::next, helper_next, 1},
                   {sel::detach, nothing, 1},
                   {sel::begin_process_data, writer_begin, 1},
                   {sel::process_data, writer_rows, 1},
                   {sel::end_process_data, writer_end, 1},
                   {sel::delete_, helper_delete, 1}},
                  {}});
  add_test_class({"TEST", "GRAPHTEMPLATE", "BASE.OBJECT", 8,
                  {{sel::get_unresolved_terms, template_terms, 1},
                   {sel::get_attrs, template_get, 1},
                   {sel::export_interface, nothing, 1}},
                  {}});
  add_test_class({"TEST", "STATGRAPH", "BASE.OBJECT", 8,
                  {{sel::get_unresolved_terms, statgraph_collections, 1},
                   {sel::get_attrs, template_get, 1},
                   {sel::export_interface, statgraph_export, 1}},
                  {}});
  add_test_class({"YOL", "EXP_OP", "BASE.OBJECT", 8, {{sel::start_source, expression_start, 1}}, {}});
  add_test_class({"TEST", "GRAPHPATHS", "BASE.OBJECT", 8, {{sel::restore, paths_restore, 1}}, {}});
  add_reading_destination("GREAD");
}

}  // namespace testing_support::graphs
