// Joining stored tables before a graph: the tables listed by add_graph's
// 2978 become one "Base.Document.Table" output routed to the internal
// document, with the first table's columns and every table's rows in order; a
// column a later table lacks, or holds in another type, gets its empty value.
// The stored result is read back as the graph's last source.
#include <string>

#include "host/classes/delete_keeping_pool.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/pools.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/output/objects/output_object.h"

namespace {
// Copies the rows of several stored tables into one new data object and has an output store them,
// so that they read back as a single source. The first table opened decides the layout: its
// columns are declared, bound to one row buffer, and only then is the output added. Each table,
// the first included, then passes through copy_rows, which fills that buffer and sends a put per
// row. The output's path is taken before the data object is termed and the output ended, since it
// is needed to reopen the result.
constexpr char kTableTemplate[] = "Base.Document.Table";

AttributeItem join_handle(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// The first table's columns, text kept as fixed text of its width.
Status copy_columns(Object* table, const GraphSource& first) {
  int32_t i = 0;
  // The list is walked to its end or to column_count, whichever comes first. The layout is fixed
  // by odo_init, so it is sent once, after the last new_col.
  for (const ColumnRecord* c = first.columns; c && i < first.column_count; c = c->next, ++i) {
    const int32_t type = c->type == coltype::counted ? coltype::text : c->type;
    AttributeItem items[] = {join_handle(attr::name, c->name),
                             join_handle(attr::label, c->label),
                             item_i32(attr::value_type, type),
                             join_handle(attr::format_name, c->format_name),
                             item_i32(attr::length, c->width),
                             item_i32(attr::col_width, c->declared_width),
                             item_i32(attr::decimals, c->declared_decimals),
                             item_i32(attr::best_formats, c->best_method)};
    if (Status s = send(table, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  }
  return send(table, sel::odo_init);
}

Status joined_path(GraphCall& call, Object* output, std::string* out) {
  OutputPathNode* node = output_data(output)->node;
  return node ? graph_stored_path(call.pool, node, out) : st::bad_item;
}

// The rows of one stored table into the joined table, column by name.
Status copy_rows(Object* table, const GraphSource& src, const std::vector<ColumnRecord*>& columns, uint8_t* buffer,
                 const std::vector<int32_t>& offsets) {
  // One entry per joined column, found once before the rows are read; an entry left null means the
  // table has nothing usable for that column.
  std::vector<const ColumnRecord*> from(columns.size(), nullptr);
  for (size_t k = 0; k < columns.size(); ++k) {
    int32_t i = 0;
    for (const ColumnRecord* c = src.columns; c && i < src.column_count; c = c->next, ++i) {
      // A counted column of the first table was declared as text by copy_columns, so a counted
      // column here still fits it.
      const bool same = c->type == columns[k]->type ||
                        (c->type == coltype::counted && columns[k]->given_type == coltype::text);
      // Names are compared as handles, not as texts, and widths must be equal: a text column of
      // width 20 does not feed a joined one of width 12, which then gets blanks. If two columns
      // match, the later one wins.
      if (c->name == columns[k]->name && same && c->width == columns[k]->width && c->source) from[k] = c;
    }
  }
  for (int64_t row = 0; row < src.rows; ++row) {
    // The helper must move before the copy, because the source addresses show only its current
    // row.
    if (Status s = graph_next_row(src); failed(s)) return s;
    for (size_t k = 0; k < columns.size(); ++k) {
      uint8_t* place = buffer + offsets[k];
      if (!from[k]) graph_empty_value(columns[k], place);
      else std::memcpy(place, from[k]->source, static_cast<size_t>(columns[k]->type == coltype::number ? 8 : columns[k]->width));
    }
    if (Status s = send(table, sel::put); failed(s)) return s;
  }
  return 0;
}

// Adds the table output once the first table gave the columns.
Status add_table_output(GraphCall& call, Object* table, const std::vector<AttributeItem>& table_items, Object** out) {
  StringHandle name = yolstxt(call.strings, kTableTemplate, static_cast<int32_t>(sizeof kTableTemplate - 1));
  if (!name) return st::out_of_memory;
  std::vector<AttributeItem> add = {item_obj_out(0), item_obj(attr::data_object, table),
                                    join_handle(attr::template_name, name), item_flag(attr::route, 1),
                                    item_ptr(attr::pool, call.pool), item_obj(attr::string_manager, call.strings)};
  add.insert(add.end(), table_items.begin(), table_items.end());
  // Item 0 receives the new output. It is handed to the caller even when the send fails, so that
  // the caller can still clean it up.
  Status s = send(call.manager, sel::add_output, std::span<AttributeItem>(add));
  *out = add[0].type == ty::object ? add[0].v.obj : nullptr;
  return failed(s) ? s : (*out ? 0 : st::bad_item);
}
}  // namespace

Status graph_stored_path(Pool* pool, OutputPathNode* node, std::string* out) {
  char* text = nullptr;
  int32_t length = 0;
  // With parent levels rendered as A\B and an output named T the result is \A\B\T; without a
  // parent nothing stands between the two backslashes, giving \\T.
  if (OutputPathNode* parent = yolparp(node)) {
    if (Status s = yolforp(parent, pool, pathform::names, '\\', 0, nullptr, &text, &length); failed(s)) return s;
  }
  out->assign(1, '\\');
  if (text) out->append(text, static_cast<size_t>(length));
  out->push_back('\\');
  out->append(output_path_name(node), static_cast<size_t>(node->name_length));
  if (text) pool_free(pool, text);
  return 0;
}

Status graph_join_tables(GraphCall& call, const AttributeItem& tables, const AttributeItem& name,
                         std::vector<AttributeItem> table_items, AttributeItem* path_out) {
  Object* table = nullptr;
  Status s = graph_make_data(call, name, &table);
  if (failed(s)) return s;
  // Both refs tell the cleanup below whether the table and the output still exist, as either may
  // be gone by then.
  ObjectRef alive{};
  obj_ref_link(&alive, table);
  ObjectRef output_alive{};
  uint8_t* buffer = nullptr;
  std::vector<ColumnRecord*> columns;
  std::vector<int32_t> offsets;
  const auto* paths = static_cast<StringHandle const*>(tables.p.ptr);
  for (uint16_t i = 0; i < tables.v.counted.len && !failed(s); ++i) {
    std::vector<GraphSource> one;
    s = graph_open_source(call, yolgstr_copy(call.strings, paths[i]), &one);
    if (!failed(s) && i == 0) {
      s = copy_columns(table, one.front());
      if (!failed(s)) s = graph_bind_columns(call, table, &buffer, &columns, &offsets);
      Object* output = nullptr;
      if (!failed(s)) s = add_table_output(call, table, table_items, &output);
      // Linked even when add_table_output failed, so that a half-added output is still deleted
      // below.
      if (output) obj_ref_link(&output_alive, output);
    }
    if (!failed(s)) s = copy_rows(table, one.front(), columns, buffer, offsets);
    // Runs after a failure too, as an opened source owns its entry and directory handle.
    graph_close_sources(call, &one);
  }
  std::string path;
  Object* output = output_alive.object;
  if (!failed(s) && output) s = joined_path(call, output, &path);
  if (!failed(s) && output && path_out) {
    AttributeItem where = item_of(attr::document_path, ty::handle);
    s = send(output, sel::get_attrs, where);
    *path_out = join_handle(path_out->id, static_cast<StringHandle>(where.v.ptr));
  }
  if (alive.object) {
    const Status termed = send(table, sel::term);
    // The first failure is the one answered; the status of term counts only if nothing failed
    // before.
    if (!failed(s)) s = termed;
  }
  if (output) send(call.manager, sel::end_output, item_obj(attr::keep_pool, output));
  // What could not end goes before the call's pool does.
  if (Object* left = output_alive.object) {
    // The refs are locals of this call, so they are unlinked before their object is deleted.
    obj_ref_unlink(&output_alive);
    host_delete_keeping_pool(left, left->pool);
  }
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete_keeping_pool(left, call.pool);
  }
  // Freed only after the data object is gone, because its columns are bound to places in this
  // buffer.
  if (buffer) pool_free(call.pool, buffer);
  if (failed(s)) return s;
  return graph_open_source(call, path, &call.sources);
}
