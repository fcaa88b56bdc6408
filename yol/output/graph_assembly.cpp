// Graph data assembly: each stored table the request names becomes a source
// read through a table helper; the template's terms are looked for source by
// source (a term found leaves the collection, so the first source that has it
// wins), then once more over all sources; the graph data object gets one
// column per bound term and a row per observation of its longest source, the
// shorter columns running out into their empty values.
#include "yol/output/graph_assembly.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "host/format_values.h"
#include "host/methods.h"
#include "host/object_services.h"
#include "host/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_services.h"

namespace {
constexpr int32_t kGraphNameLimit = 32;
constexpr int32_t kGraphNameMode = 4;
// Slots are rounded up to this size, so even the narrowest one has room for the 8 bytes of a
// double.
constexpr int32_t kGraphSlotAlign = 8;

// A copy of one entry of the terms collection, so that a pass can remove the entry itself while it
// still works from the copy.
struct GraphTerm {
  StringHandle name;
  int32_t kind;
};

// The terms still in the collection, in its order.
Status graph_remaining_terms(Object* terms, std::vector<GraphTerm>* out) {
  // Takes a snapshot and not a live walk, because graph_resolve_pass removes terms from the
  // collection while it goes through the list. Whatever `out` held before is discarded.
  out->clear();
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(terms, sel::new_iter, iter);
  if (failed(s)) return s;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, ty::i32)};
    // The position is read before the first `next`, so a new iterator is taken to stand on the
    // first term already, and an empty collection ends the loop here with nothing added.
    if (failed(send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    out->push_back({static_cast<StringHandle>(at[1].v.ptr), at[2].v.i32});
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
  return 0;
}

// Taking a term out of the collection is what marks it as bound: the snapshot made for the next
// source, or for the second pass, no longer has it.
Status graph_drop_term(GraphCall& call, StringHandle name) {
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = name;
  return send(call.terms, sel::remove, key);
}

AttributeItem graph_handle_item(int16_t id, StringHandle h) {
  AttributeItem it = item_of(id, ty::handle);
  it.v.ptr = h;
  return it;
}

// Names are compared as handles, not as texts, so a match relies on equal names sharing one
// handle. The walk stops at `count` or at the end of the list, whichever comes first, and gives
// null when nothing matches.
ColumnRecord* graph_column_named(ColumnRecord* first, int32_t count, StringHandle name) {
  int32_t i = 0;
  for (ColumnRecord* c = first; c && i < count; c = c->next, ++i)
    if (c->name == name) return c;
  return nullptr;
}

// The graph column's type and width from the stored column's.
void graph_type(const ColumnRecord* c, int32_t* type, int32_t* width) {
  // Must agree with graph_copy_current, which widens the same three integer types to doubles. A
  // stored i16 column of width 2 thus becomes a number column of width 8, while a counted text of
  // width 20 becomes a plain text of width 20.
  switch (c->type) {
    case coltype::i16:
    case coltype::i32:
    case coltype::i64:
    case coltype::number: *type = coltype::number, *width = 8; return;
    case coltype::counted: *type = coltype::text, *width = c->width; return;
    default: *type = c->type, *width = c->width; return;
  }
}

// A new graph column from a source column; `alias_of` names the kind-2 term
// it was made for (null for a column by name).
Status add_graph_column(GraphCall& call, const GraphSource& source, const ColumnRecord* c, StringHandle alias_of) {
  // yoluniq may replace this local name when the graph already has a column so called. Everything
  // below uses the name it leaves, while `c->name` stays the stored one.
  StringHandle name = c->name;
  Status s = yoluniq(call.strings, call.pool, &call.unique_names, &name, kGraphNameLimit, kGraphNameMode, uniqueness::make_unique);
  if (failed(s)) return s;
  int32_t type = 0, width = 0;
  graph_type(c, &type, &width);
  std::vector<AttributeItem> items = {graph_handle_item(attr::name, name),
                                      graph_handle_item(attr::label, c->label),
                                      item_i32(attr::value_type, type),
                                      graph_handle_item(attr::format_name, c->format_name),
                                      item_i32(attr::length, width),
                                      item_i32(attr::col_width, c->declared_width),
                                      item_i32(attr::decimals, c->declared_decimals),
                                      item_i32(attr::best_formats, c->best_method),
                                      graph_handle_item(attr::scalar_name, call.nobs_key),
                                      item_double(attr::scalar_value, static_cast<double>(source.rows))};
  // Names and values go in pairs, each scalar_value right after its scalar_name. The first pair
  // gives the column its source's row count; this second one ties the dynamic variable to the
  // column's final, unique name.
  if (alias_of) {
    items.push_back(graph_handle_item(attr::scalar_name, alias_of));
    items.push_back(graph_handle_item(attr::scalar_value, name));
  }
  if (s = send(call.graph_data, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  // One binding is added for each column made, and only after new_col succeeded, so binding k
  // stays the partner of graph column k + 1. Its `column` is filled in later by graph_put_rows.
  GraphBinding b;
  // Keeps the address of the caller's source, so the elements of `call.sources` must stay in place
  // for as long as this pointer is followed.
  b.source = &source;
  b.value_address = c->source;
  // The stored width, not the graph's: an i16 column has 2 here although its graph column is 8
  // wide, which is why the copy goes by the source type first.
  b.width = c->width;
  b.source_type = c->type;
  b.column_name = name;
  b.rows = source.rows;
  call.bindings.push_back(b);
  return 0;
}

// The graph column already made with this name, by its number from 1.
int32_t graph_column_number(const GraphCall& call, StringHandle source_name) {
  // The graph's own name may have been changed to make it unique, so the stored name is looked up
  // again in each binding's source and the match is settled by the value address. The result is 0
  // when no such column was made.
  for (size_t i = 0; i < call.bindings.size(); ++i) {
    const GraphBinding& b = call.bindings[i];
    const ColumnRecord* c = graph_column_named(b.source->columns, b.source->column_count, source_name);
    if (c && c->source == b.value_address) return static_cast<int32_t>(i) + 1;
  }
  return 0;
}

// Looks a dynamic variable up in a scalar collection: its alias (a handle
// value) is taken and the search goes on; any other value resolves it.
enum class GraphFound { nothing, alias, value };
GraphFound graph_look_up(Object* scalars, StringHandle name, StringHandle* alias, AttributeItem* value) {
  if (!scalars) return GraphFound::nothing;
  AttributeItem v = yolscvl(scalars, name, false);
  // A type of 0 is taken as no entry of that name, which leaves `alias` as it was.
  if (v.type == 0) return GraphFound::nothing;
  if (v.type == ty::handle) {
    *alias = static_cast<StringHandle>(v.v.ptr);
    return GraphFound::alias;
  }
  *value = v;
  return GraphFound::value;
}

Status set_graph_scalar(GraphCall& call, StringHandle name, AttributeItem value) {
  // `value` is a copy, so giving it the id that scalar_set is sent here does not touch the
  // caller's item.
  value.id = attr::scalar_value;
  return send(call.graph_data, sel::scalar_set, graph_handle_item(attr::scalar_name, name), value);
}

// A dynamic variable against one source: true in *resolved when it is bound.
Status graph_resolve_dynamic(GraphCall& call, const GraphSource& src, const GraphTerm& t, StringHandle* alias, bool* resolved) {
  AttributeItem value;
  // The call's own table is asked first, then the source's entry, then its data object. The first
  // real value ends the search, even if an earlier table gave an alias; an alias is only
  // remembered, and one found later replaces it.
  for (Object* scalars : {call.scalar_table, src.entry_scalars, src.data_scalars}) {
    if (graph_look_up(scalars, t.name, alias, &value) == GraphFound::value) {
      *resolved = true;
      return set_graph_scalar(call, t.name, value);
    }
  }
  int32_t i = 0;
  for (ColumnRecord* c = src.columns; c && i < src.column_count; c = c->next, ++i) {
    if (c->scalars && graph_look_up(c->scalars, t.name, alias, &value) == GraphFound::value) {
      *resolved = true;
      return set_graph_scalar(call, t.name, value);
    }
    if (!*alias || c->name != *alias) continue;
    *resolved = true;
    // Two dynamic variables may lead to the same stored column. The second is then attached to the
    // column already made, and no duplicate column or binding is added.
    if (int32_t number = graph_column_number(call, c->name); number > 0)
      return send(call.graph_data, sel::set_col, item_i32(attr::column_number, number),
                  graph_handle_item(attr::scalar_name, t.name), graph_handle_item(attr::scalar_value, *alias));
    return add_graph_column(call, src, c, t.name);
  }
  return 0;
}

// One pass over the sources; the second pass also makes the aliases left
// unmatched scalars of their own.
Status graph_resolve_pass(GraphCall& call, bool second) {
  std::vector<GraphTerm> terms;
  for (const GraphSource& src : call.sources) {
    // Read again for each source, so a term bound by an earlier source is not offered to the later
    // ones.
    if (Status s = graph_remaining_terms(call.terms, &terms); failed(s)) return s;
    for (const GraphTerm& t : terms) {
      bool resolved = false;
      StringHandle alias = nullptr;
      Status s = 0;
      if (t.kind == termkind::column) {
        if (ColumnRecord* c = graph_column_named(src.columns, src.column_count, t.name)) {
          resolved = true;
          s = add_graph_column(call, src, c, nullptr);
        }
      } else if (t.kind == termkind::dynamic) {
        s = graph_resolve_dynamic(call, src, t, &alias, &resolved);
        // Only the second pass may do this. In the first one a later source could still have a
        // column for the alias, and settling the term as a plain scalar would take it out of the
        // collection before that source was asked.
        if (!failed(s) && !resolved && second && alias) {
          resolved = true;
          s = set_graph_scalar(call, t.name, graph_handle_item(attr::scalar_value, alias));
        }
      }
      if (failed(s)) return s;
      if (resolved) {
        if (s = graph_drop_term(call, t.name); failed(s)) return s;
      }
    }
  }
  return 0;
}

// Text-like columns take their own width, everything else 8 bytes, rounded up to a multiple of 8:
// a text of width 12 gets (12 + 7) / 8 * 8 = 16, and a text of width 0 still gets 8.
int32_t graph_slot_size(int32_t type, int32_t width) {
  const int32_t bytes = type == coltype::text || type == coltype::byte || type == coltype::zero_text ? width : 8;
  return (std::max(bytes, 1) + kGraphSlotAlign - 1) / kGraphSlotAlign * kGraphSlotAlign;
}

bool graph_is_text(int32_t type) {
  return type == coltype::byte || type == coltype::text || type == coltype::counted || type == coltype::zero_text;
}

// The column's empty value: blanks for texts, 0 for integers and handles,
// the missing value for numbers.
void graph_empty_value(const ColumnRecord* c, uint8_t* slot) {
  if (graph_is_text(c->given_type)) {
    // The clamp keeps a negative width from turning into a huge size_t count.
    std::memset(slot, ' ', static_cast<size_t>(std::max(c->width, 0)));
    return;
  }
  if (c->given_type == coltype::number) {
    const double missing = host_missing_value('.');
    std::memcpy(slot, &missing, sizeof missing);
    return;
  }
  std::memset(slot, 0, 8);
}

// The binding's current value into its slot: integers widen to doubles,
// anything else is copied over its width.
void graph_copy_current(const GraphBinding& b, uint8_t* slot) {
  const auto* at = static_cast<const uint8_t*>(b.value_address);
  double v = 0;
  // Values are read with memcpy, so the address need not be aligned for its type. An i64 beyond 2
  // to the 53rd is rounded when it becomes a double.
  switch (b.source_type) {
    case coltype::i16: { int16_t x; std::memcpy(&x, at, 2); v = x; break; }
    case coltype::i32: { int32_t x; std::memcpy(&x, at, 4); v = x; break; }
    case coltype::i64: { int64_t x; std::memcpy(&x, at, 8); v = static_cast<double>(x); break; }
    default:
      std::memcpy(slot, at, static_cast<size_t>(b.column->type == coltype::number ? 8 : b.width));
      return;
  }
  std::memcpy(slot, &v, sizeof v);
}
// The source's helper moves to its next row.
Status graph_next_row(const GraphSource& src) { return send(src.helper, sel::next, item_of(attr::at_end, ty::i32)); }
}  // namespace

// Open every source before graph_resolve_terms: the bindings made there keep addresses of sources
// and copies of their row counts. After a failure the source may be half filled, and
// graph_close_sources still has to be called for it.
Status graph_open_source(GraphCall& call, std::string_view path) {
  GraphSource src;
  AttributeItem restore[] = {item_of(0, ty::v64), item_obj_out(0), item_text(attr::stored_table_path, path),
                             item_ptr(attr::template_pool, call.pool), item_obj(attr::string_manager, call.strings)};
  Status s = send(call.document_manager, sel::locate_document, std::span<AttributeItem>(restore));
  if (failed(s)) return s;
  src.dir_handle = restore[0].v.ptr;
  src.entry = restore[1].v.obj;
  call.sources.push_back(src);  // closed with the others whatever follows
  // From here on fields are set through `g`, the element in the list; `src` is a separate copy,
  // and what is written to it would not reach graph_close_sources.
  GraphSource& g = call.sources.back();
  if (!g.entry) return st::bad_item;
  AttributeItem entry_attrs[] = {item_of(attr::data_object, ty::object), item_of(attr::scalar_name, ty::object),
                                 item_of(attr::item_store, ty::pointer)};
  if (s = send(g.entry, sel::get_attrs, std::span<AttributeItem>(entry_attrs)); failed(s)) return s;
  g.data = entry_attrs[0].v.obj;
  g.entry_scalars = entry_attrs[1].v.obj;
  g.entry_context = entry_attrs[2].v.ptr;
  if (!g.data) return st::bad_item;
  AttributeItem data_attrs[] = {item_of(attr::scalar_name, ty::object), item_of(attr::first_column, ty::v64),
                                item_of(attr::column_count, ty::i32)};
  if (s = send(g.data, sel::get_attrs, std::span<AttributeItem>(data_attrs)); failed(s)) return s;
  g.data_scalars = data_attrs[0].v.obj;
  g.columns = static_cast<ColumnRecord*>(data_attrs[1].v.ptr);
  g.column_count = data_attrs[2].v.i32;
  const AttributeItem placement = item_ptr(attr::pool, call.pool);
  if (s = host_new_inst("Yol", "Table_helper", &g.helper, &placement); failed(s)) return s;
  s = send(g.helper, sel::attach, item_obj(0, g.data), item_obj(0, call.strings), item_ptr(0, g.entry_context));
  if (failed(s)) return s;
  AttributeItem rows = item_of(attr::stored_rows, ty::dbl);
  if (s = send(g.helper, sel::get_attrs, rows); failed(s)) return s;
  g.rows = static_cast<int64_t>(rows.v.d);
  // The longest source sets the number of rows the graph gets: sources of 3 and 5 rows give 5.
  call.rows = std::max(call.rows, g.rows);
  return 0;
}

Status graph_resolve_terms(GraphCall& call) {
  call.bindings.reserve(call.bindings.size() + 16);
  if (Status s = graph_resolve_pass(call, false); failed(s)) return s;
  AttributeItem left = item_of(attr::element_count, ty::i32);
  if (Status s = send(call.terms, sel::get_attrs, left); failed(s)) return s;
  // The second pass runs only if terms are left. Terms that neither pass can bind stay in
  // `call.terms` and are not reported as an error.
  return left.v.i32 > 0 ? graph_resolve_pass(call, true) : 0;
}

// Needs the sources still open and the terms resolved. Each column reads from one fixed slot
// (stride 0), which is refilled before every put.
Status graph_put_rows(GraphCall& call) {
  Status s = send(call.graph_data, sel::odo_init);
  if (failed(s)) return s;
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (s = send(call.graph_data, sel::get_attrs, first); failed(s)) return s;
  std::vector<int32_t> offsets;
  int32_t size = 0;
  size_t i = 0;
  // Columns and bindings are paired purely by order, so the data object must hold no columns other
  // than those add_graph_column made.
  for (auto* c = static_cast<ColumnRecord*>(first.v.ptr); c && i < call.bindings.size(); c = c->next, ++i) {
    call.bindings[i].column = c;
    offsets.push_back(size);
    // For a number, a text of width 12 and a number, the offsets are 0, 8 and 24 and the total is
    // 32.
    size += graph_slot_size(c->given_type, c->width);
  }
  // The lower bound keeps the request above zero when no column was bound.
  auto* slots = static_cast<uint8_t*>(pool_alloc(call.pool, std::max(size, kGraphSlotAlign)));
  if (!slots) return st::out_of_memory;
  for (size_t k = 0; k < offsets.size() && !failed(s); ++k)
    s = send(call.graph_data, sel::set_col, item_i32(attr::column_number, static_cast<int32_t>(k) + 1),
             item_ptr(attr::source, slots + offsets[k]), item_i32(attr::stride, 0));
  // Helpers start before their first row, so each source that has rows is moved onto it once
  // before the loop reads any value.
  for (GraphSource& src : call.sources)
    if (!failed(s) && src.rows > 0) s = graph_next_row(src);
  for (int64_t row = 0; row < call.rows && !failed(s); ++row) {
    for (size_t k = 0; k < offsets.size(); ++k) {
      const GraphBinding& b = call.bindings[k];
      // With sources of 3 and 5 rows, the columns of the shorter one get their empty value in rows
      // 3 and 4, counted from 0. A column without a value address is empty in every row.
      if (row < b.rows && b.value_address) graph_copy_current(b, slots + offsets[k]);
      else graph_empty_value(b.column, slots + offsets[k]);
    }
    if (s = send(call.graph_data, sel::put); failed(s)) break;
    // A source moves on only while it has another row, so one of 3 rows is advanced three times in
    // all, counting the move before the loop. A failure here leaves the inner loop, and the outer
    // condition then ends the rows.
    for (GraphSource& src : call.sources)
      if (row + 1 < src.rows && failed(s = graph_next_row(src))) break;
  }
  // Reached after a failed put or move as well, since the loops above leave by `s` and do not
  // return.
  pool_free(call.pool, slots);
  return s;
}

void graph_close_sources(GraphCall& call) {
  // Copes with sources that graph_open_source left unfinished, so each part is tested before it is
  // given up. The helper goes before the entry, because it was attached to the entry's data
  // object.
  for (GraphSource& src : call.sources) {
    if (src.helper) {
      send(src.helper, sel::detach);
      host_delete(src.helper);
    }
    // The directory path is released only once the entry has been deleted without failure.
    // call.pool is passed as the pool to keep, since the helpers of the sources still to be closed
    // live in it.
    if (src.entry && !failed(host_delete(src.entry, 1, std::array{item_ptr(attr::keep_pool, call.pool)}.data())) &&
        src.dir_handle) {
      AttributeItem dir = item_of(0, ty::v64);
      dir.v.ptr = src.dir_handle;
      send(call.document_manager, sel::release_path, dir);
    }
  }
  // Emptying the list makes a second call harmless, but the `source` pointers in `call.bindings`
  // must not be followed after this.
  call.sources.clear();
}
