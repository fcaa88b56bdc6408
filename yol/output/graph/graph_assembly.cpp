// Graph data assembly: each stored table the request names becomes a source
// read through a table helper; the template's terms are looked for source by
// source (a term found leaves the collection, so the first source that has it
// wins), then once more over all sources; the graph data object gets one
// column per bound term and a row per observation of its longest source, the
// shorter columns running out into their empty values.
#include "yol/output/graph/graph_assembly.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/classes/delete_keeping_pool.h"
#include "host/formats/format_values.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/include/string_tables.h"
#include "hostcm/strings.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_store.h"
#include "yol/strings/format_specs.h"

namespace {
constexpr int32_t kGraphNameLimit = 32;
constexpr int32_t kGraphNameMode = 4;
constexpr int32_t kGraphSlotAlign = 8;

struct GraphTerm {
  StringHandle name;
  int32_t kind;
};

// The terms still in the collection, in its order.
Status graph_remaining_terms(Object* terms, std::vector<GraphTerm>* out) {
  // The terms are copied out so that the caller can remove some from the collection while going
  // through the list. The iterator is deleted before the return, so none is open during those
  // removals.
  out->clear();
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(terms, sel::new_iter, iter);
  if (failed(s)) return s;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, ty::i32)};
    if (failed(send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    out->push_back({static_cast<StringHandle>(at[1].v.ptr), at[2].v.i32});
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
  return 0;
}

// Takes a bound term out of the collection, so that neither a later source nor the second pass
// binds it again.
Status graph_drop_term(GraphCall& call, StringHandle name) {
  AttributeItem key = item_of(attr::scalar_name, ty::handle);
  key.v.ptr = name;
  return send(call.terms, sel::remove, key);
}

// Compares handles, not characters: the same text under another handle is no match. The walk is
// bounded by count as well as by the end of the chain; null means not found.
ColumnRecord* graph_column_named(ColumnRecord* first, int32_t count, StringHandle name) {
  int32_t i = 0;
  for (ColumnRecord* c = first; c && i < count; c = c->next, ++i)
    if (c->name == name) return c;
  return nullptr;
}

// The graph column's type and width from the stored column's.
void graph_type(const ColumnRecord* c, int32_t* type, int32_t* width) {
  // Integer columns become 8-byte numbers because graph_copy_current widens their values to
  // doubles: an i16 column 2 bytes wide gives a number of width 8. Counted text becomes plain text
  // of the same width.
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
  StringHandle name = c->name;
  // yoluniq may replace name, so the graph column can be called something other than the stored
  // column. From here on the new name is used, and the alias pair below maps the term to it.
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
  if (alias_of) {
    items.push_back(graph_handle_item(attr::scalar_name, alias_of));
    items.push_back(graph_handle_item(attr::scalar_value, name));
  }
  if (s = send(call.graph_data, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  GraphBinding b;
  // The binding keeps a pointer to the source, which is an element of call.sources. That vector
  // must therefore not grow once terms are being bound.
  b.source = &source;
  // This is the address where the helper leaves the column's value for its current row, so the
  // same address yields a new value after each sel::next.
  b.value_address = c->source;
  b.width = c->width;
  b.source_type = c->type;
  b.column_name = name;
  b.rows = source.rows;
  // Bindings are appended in the order the columns are made, one for each. graph_column_number and
  // graph_put_rows both match them by position, so a column made without a binding, or the
  // reverse, would shift all that follow.
  call.bindings.push_back(b);
  return 0;
}

// The graph column already made with this name, by its number from 1.
int32_t graph_column_number(const GraphCall& call, StringHandle source_name) {
  for (size_t i = 0; i < call.bindings.size(); ++i) {
    const GraphBinding& b = call.bindings[i];
    const ColumnRecord* c = graph_column_named(b.source->columns, b.source->column_count, source_name);
    // The value address identifies the column, since the graph column's own name may have been
    // changed to make it unique. Position 0 in the bindings is column number 1; 0 as the answer
    // means no such column yet.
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
  if (v.type == 0) return GraphFound::nothing;
  // A handle is never reported as a value here, even if it was meant as plain text. The caller
  // goes on searching, and graph_resolve_pass turns an alias that matched nothing into a scalar on
  // the second pass.
  if (v.type == ty::handle) {
    *alias = static_cast<StringHandle>(v.v.ptr);
    return GraphFound::alias;
  }
  *value = v;
  return GraphFound::value;
}

Status set_graph_scalar(GraphCall& call, StringHandle name, AttributeItem value) {
  // The item may come straight from a lookup and carry another id; type and value are kept and
  // only the id is set for scalar_set.
  value.id = attr::scalar_value;
  return send(call.graph_data, sel::scalar_set, graph_handle_item(attr::scalar_name, name), value);
}

// A label column holds handles and has a name that starts with "Label", such as Label1. Names
// shorter than five characters are ruled out before the comparison, which reads five.
bool graph_is_label_column(const ColumnRecord* c, Object* strings) {
  if (!c->name || c->type != coltype::handle) return false;
  const std::string name = yolgstr_copy(strings, c->name);
  return name.size() >= 5 && wzsteqn(name.data(), 5, "Label", 5) == 1;
}

// The value column of the label column at `c`: the column two places after it.
const ColumnRecord* graph_value_of_label(const ColumnRecord* c) { return c->next ? c->next->next : nullptr; }

// Moves a helper to the next row holding `key` in a label column; answers the
// value column there, or null when no such row is left.
const ColumnRecord* graph_next_labelled(GraphCall& call, const GraphSource& src, Object* helper, StringHandle key,
                                  Status* status) {
  for (;;) {
    AttributeItem end = item_of(attr::at_end, ty::i32);
    // The helper moves before it looks, so a freshly attached helper starts with its first row.
    // Null is returned both at the end and on a failure; *status tells the two apart.
    if (failed(*status = send(helper, sel::next, end)) || end.v.i32) return nullptr;
    int32_t i = 0;
    for (const ColumnRecord* c = src.columns; c && i < src.column_count; c = c->next, ++i) {
      if (!c->source || !graph_is_label_column(c, call.strings)) continue;
      StringHandle label = nullptr;
      std::memcpy(&label, c->source, sizeof label);
      // The first label column that fits decides, so a row counts once even if two of its label
      // columns hold the key. A label without a value column, or whose value column has no
      // address, is passed over.
      if (label == key && graph_value_of_label(c) && graph_value_of_label(c)->source) return graph_value_of_label(c);
    }
  }
}

// Reads the column's current value as a double. Types other than the three integers are read as 8
// bytes of double, so callers check graph_is_numeric first.
double graph_widened(const ColumnRecord* c) {
  double v = 0;
  switch (c->type) {
    case coltype::i16: { int16_t x; std::memcpy(&x, c->source, 2); return x; }
    case coltype::i32: { int32_t x; std::memcpy(&x, c->source, 4); return x; }
    case coltype::i64: { int64_t x; std::memcpy(&x, c->source, 8); return static_cast<double>(x); }
    default: std::memcpy(&v, c->source, 8); return v;
  }
}

bool graph_is_numeric(const ColumnRecord* c) {
  return c->type == coltype::number || c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64;
}

// A dynamic variable against a label/value table: one row labelled with the
// key gives a scalar, more give a column of their values.
Status graph_label_values(GraphCall& call, const GraphSource& src, const GraphTerm& t, StringHandle key,
                          bool* resolved) {
  // A helper of its own is used, so that searching for labels does not move src.helper, whose row
  // position the ordinary columns depend on.
  Object* helper = nullptr;
  const AttributeItem placement = item_ptr(attr::pool, call.pool);
  Status s = host_new_inst("Yol", "Table_helper", &helper, &placement);
  if (failed(s)) return s;
  s = send(helper, sel::attach, item_obj(0, src.data), item_obj(0, call.strings), item_stream(0, src.entry_store));
  int64_t matches = 0;
  const ColumnRecord* value = nullptr;
  double first = 0;
  for (const ColumnRecord* c = nullptr; !failed(s) && (c = graph_next_labelled(call, src, helper, key, &s));) {
    // The first value is taken at once, because the walk goes on to count the other matches and
    // the storage behind c then holds later rows. The column record itself stays valid and is kept
    // for the type check.
    if (++matches == 1) {
      value = c;
      if (graph_is_numeric(c)) first = graph_widened(c);
    }
  }
  // No match, or a single one that is not numeric, leaves *resolved untouched and returns success,
  // so the term stays in the collection for the next source.
  if (failed(s) || matches == 0 || (matches == 1 && !graph_is_numeric(value))) {
    send(helper, sel::detach);
    host_delete(helper);
    return s;
  }
  *resolved = true;
  if (matches == 1) {
    send(helper, sel::detach);
    host_delete(helper);
    return set_graph_scalar(call, t.name, item_double(attr::scalar_value, first));
  }
  // The counting walk ran the helper to its end. It is detached and attached again so that
  // graph_put_rows can walk the labelled rows from the start.
  send(helper, sel::detach);
  s = send(helper, sel::attach, item_obj(0, src.data), item_obj(0, call.strings), item_stream(0, src.entry_store));
  // A copy of the record is renamed, so the graph column is called after the key and not after the
  // shared value column. The copy may die with this function because the binding takes over its
  // fields and no pointer to it.
  ColumnRecord named = *value;
  named.name = key;
  if (!failed(s)) s = add_graph_column(call, src, &named, nullptr);
  if (failed(s)) {
    send(helper, sel::detach);
    host_delete(helper);
    return s;
  }
  // The binding now owns the helper, and graph_close_sources deletes it. With matches as its row
  // count, a key found in 3 of 10 rows fills rows 0 to 2 and leaves the rest empty. The address is
  // cleared because each row's value column is looked up anew.
  GraphBinding& b = call.bindings.back();
  b.label_key = key;
  b.label_helper = helper;
  b.value_column = value;
  b.value_address = nullptr;
  b.rows = matches;
  return 0;
}

// A dynamic variable against one source: true in *resolved when it is bound.
Status graph_resolve_dynamic(GraphCall& call, const GraphSource& src, const GraphTerm& t, StringHandle* alias, bool* resolved) {
  AttributeItem value;
  // The call's own table is asked first, so its value hides one of the same name in the source. An
  // alias does not end the search: a value in a later table still wins, and a later alias replaces
  // an earlier one.
  for (Object* scalars : {call.scalar_table, src.entry_scalars, src.data_scalars}) {
    if (graph_look_up(scalars, t.name, alias, &value) == GraphFound::value) {
      *resolved = true;
      return set_graph_scalar(call, t.name, value);
    }
  }
  // In a label/value table the term is looked for among the labels, under its alias if it has one;
  // the columns below are then not tried by name.
  if (src.label_values) return graph_label_values(call, src, t, *alias ? *alias : t.name, resolved);
  int32_t i = 0;
  for (ColumnRecord* c = src.columns; c && i < src.column_count; c = c->next, ++i) {
    if (c->scalars && graph_look_up(c->scalars, t.name, alias, &value) == GraphFound::value) {
      *resolved = true;
      return set_graph_scalar(call, t.name, value);
    }
    // A variable add_graph bound to a column is stored under its own name:
    // the graph road reads that table back.
    const bool aliased = *alias && c->name == *alias;
    if (!aliased && c->name != t.name) continue;
    *resolved = true;
    if (!aliased) return add_graph_column(call, src, c, nullptr);
    // If the aliased column is already in the graph, the term is only tied to it by a scalar pair,
    // which avoids a second copy of the same data. Otherwise a new column is made together with
    // that pair.
    if (int32_t number = graph_column_number(call, c->name); number > 0)
      return send(call.graph_data, sel::set_col, item_i32(attr::column_number, number),
                  graph_handle_item(attr::scalar_name, t.name), graph_handle_item(attr::scalar_value, *alias));
    return add_graph_column(call, src, c, t.name);
  }
  return 0;
}

// The data set's next observation into the bound slots.
Status graph_next_observation(GraphCall& call) {
  // Without a reader no data-set variable is bound, and there is nothing to read; this counts as
  // success.
  if (!call.reader) return 0;
  Status s = xoget(call.dataset);
  return failed(s) ? s : xyvget(call.reader, 0);
}

constexpr char kDataPrefix[] = "DATA.";
constexpr size_t kDataPrefixLength = sizeof kDataPrefix - 1;

Status graph_open_dataset(GraphCall& call) {
  // The data set is opened for the first term that needs it and shared by later ones. Its
  // observation count is stored here because the columns made from it and the row loop need it.
  if (call.dataset) return 0;
  MemberDescriptor name{};
  Status s = host_member_descriptor(call.library, call.member, "DATA", &name);
  if (!failed(s)) s = xoopen(&call.dataset, &name, ds_open::input);
  if (failed(s)) return s;
  DataSetInfo info;
  if (s = xoinfo(call.dataset, ds_info::observations, &info); failed(s)) return s;
  call.dataset_rows = info.value;
  return 0;
}

// A column term no source had so far, as a variable of the named data set:
// its name upper-cased, a leading "DATA." dropped. A variable that is not
// there leaves the term unresolved.
Status graph_dataset_column(GraphCall& call, const GraphTerm& t, bool* resolved) {
  if (call.library.empty() || call.member.empty()) return 0;
  if (Status s = graph_open_dataset(call); failed(s)) return s;
  std::string name = yolgstr_copy(call.strings, t.name);
  // Upper-casing comes before the prefix test, so "data.height" also loses its prefix and is
  // looked up as HEIGHT.
  for (char& c : name) c = upper_char(c);
  if (name.compare(0, kDataPrefixLength, kDataPrefix) == 0) name.erase(0, kDataPrefixLength);
  int32_t number = 0;
  Status s = xvfind(call.dataset, name.data(), size32(name.size()), &number);
  if (status_is(s, ds_st::no_variable)) return 0;
  if (failed(s)) return s;
  VariableDescriptor v;
  if (s = xvname(call.dataset, number, &v); failed(s)) return s;
  StringHandle unique = yolstxt(call.strings, v.name, v.name_length);
  if (!unique) return st::out_of_memory;
  s = yoluniq(call.strings, call.pool, &call.unique_names, &unique, kGraphNameLimit, kGraphNameMode,
              uniqueness::make_unique);
  if (failed(s)) return s;
  // Any scalar already stored under the term's name is removed first, because new_col below stores
  // that name again with the column's name as its value.
  if (s = send(call.graph_data, sel::scalar_remove, graph_handle_item(attr::scalar_name, t.name)); failed(s)) return s;
  const bool numeric = v.type == ds_type::numeric;
  // A numeric variable gets 8 bytes whatever its length in the data set, since its slot holds a
  // full double.
  const int32_t width = numeric ? 8 : v.length;
  StringHandle label = v.label_length > 0 ? yolstxt(call.strings, v.label, v.label_length) : nullptr;
  StringHandle format = v.format_length > 0 ? yolstxt(call.strings, v.format, v.format_length) : nullptr;
  AttributeItem items[] = {graph_handle_item(attr::name, unique),
                           graph_handle_item(attr::label, label),
                           item_i32(attr::value_type, numeric ? coltype::number : coltype::text),
                           graph_handle_item(attr::format_name, format),
                           item_i32(attr::length, width),
                           graph_handle_item(attr::scalar_name, call.nobs_key),
                           item_double(attr::scalar_value, static_cast<double>(call.dataset_rows)),
                           graph_handle_item(attr::scalar_name, t.name),
                           graph_handle_item(attr::scalar_value, unique)};
  if (s = send(call.graph_data, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  // The slot is at least 8 bytes and comes from the call's pool. graph_start_dataset hands its
  // address to the reader, so it must stay in place until the last observation is read.
  void* slot = pool_alloc(call.pool, std::max(width, 8));
  if (!slot) return st::out_of_memory;
  GraphBinding b;
  b.value_address = slot;
  b.width = width;
  b.source_type = numeric ? coltype::number : coltype::text;
  b.column_name = unique;
  b.rows = call.dataset_rows;
  // A nonzero variable number marks the binding as one from the data set; graph_start_dataset
  // counts and binds by it. No source is set, since none supplies the value.
  b.ds_variable = number;
  call.bindings.push_back(b);
  call.rows = std::max(call.rows, call.dataset_rows);
  *resolved = true;
  return 0;
}

// Binds the data-set variables of the graph to their slots and reads the
// first observation.
Status graph_start_dataset(GraphCall& call) {
  int32_t count = 0;
  for (const GraphBinding& b : call.bindings) count += b.ds_variable ? 1 : 0;
  // A data set that was opened but gave no column gets no reader, and graph_next_observation then
  // does nothing.
  if (!call.dataset || count == 0) return 0;
  // The reader is told the number of variables first, then given each slot, then closed off with
  // xvgete; only after that is an observation read. A failure in one step skips the steps after
  // it.
  Status s = xvgeti(call.dataset, count, 0, &call.reader);
  for (const GraphBinding& b : call.bindings) {
    if (!b.ds_variable || failed(s)) continue;
    VariableDescriptor v;
    s = xvname(call.dataset, b.ds_variable, &v);
    if (!failed(s)) s = xvgetd(call.reader, &v, 0, const_cast<void*>(b.value_address), b.width);
  }
  if (!failed(s)) s = xvgete(call.reader);
  return failed(s) ? s : graph_next_observation(call);
}

// One pass over the sources; the second pass also makes the aliases left
// unmatched scalars of their own.
// The column that names itself for the term: a column add_graph took from
// the data set under the variable's name keeps the term's name as its scalar
// (term -> column), and the graph road reads that table back.
ColumnRecord* graph_column_for(const GraphSource& src, StringHandle term) {
  int32_t i = 0;
  for (ColumnRecord* c = src.columns; c && i < src.column_count; c = c->next, ++i) {
    StringHandle alias = nullptr;
    AttributeItem value;
    if (graph_look_up(c->scalars, term, &alias, &value) == GraphFound::alias && alias == c->name) return c;
  }
  return nullptr;
}

Status graph_resolve_pass(GraphCall& call, bool second) {
  std::vector<GraphTerm> terms;
  for (const GraphSource& src : call.sources) {
    // The list is fetched again for each source, because terms bound by an earlier source have
    // left the collection since.
    if (Status s = graph_remaining_terms(call.terms, &terms); failed(s)) return s;
    for (const GraphTerm& t : terms) {
      bool resolved = false;
      StringHandle alias = nullptr;
      Status s = 0;
      if (t.kind == termkind::column) {
        ColumnRecord* c = graph_column_named(src.columns, src.column_count, t.name);
        if (!c) c = graph_column_for(src, t.name);
        if (c) {
          resolved = true;
          s = add_graph_column(call, src, c, nullptr);
        } else {
          // The data set is tried as soon as one source lacks the column, so a variable found
          // there is taken before later sources are asked.
          s = graph_dataset_column(call, t, &resolved);
        }
      } else if (t.kind == termkind::dynamic) {
        s = graph_resolve_dynamic(call, src, t, &alias, &resolved);
        // An unmatched alias waits for the second pass, because on the first a later source may
        // still hold the column it names. Settling it earlier would drop the term and hide that
        // column.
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

// Text takes its width and other types 8 bytes, rounded up to a multiple of 8 so that each slot
// starts aligned: width 13 gives (13 + 7) / 8 * 8 = 16, and width 0 gives 8.
int32_t graph_slot_size(int32_t type, int32_t width) {
  const int32_t bytes = type == coltype::text || type == coltype::byte || type == coltype::zero_text ? width : 8;
  return (std::max(bytes, 1) + kGraphSlotAlign - 1) / kGraphSlotAlign * kGraphSlotAlign;
}

bool graph_is_text(int32_t type) {
  return type == coltype::byte || type == coltype::text || type == coltype::counted || type == coltype::zero_text;
}

}  // namespace

// Fills the slot for a row past the column's end: blanks over the width for text, the missing
// value for numbers, zero bytes for the rest, which makes a handle null. The slot must have room
// for the width, or 8 bytes if it is not text.
void graph_empty_value(const ColumnRecord* c, uint8_t* slot) {
  if (graph_is_text(c->given_type)) {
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

namespace {
// The binding's current value into its slot: integers widen to doubles,
// anything else is copied over its width.
void graph_copy_current(const GraphBinding& b, uint8_t* slot) {
  const auto* at = static_cast<const uint8_t*>(b.value_address);
  double v = 0;
  switch (b.source_type) {
    case coltype::i16: { int16_t x; std::memcpy(&x, at, 2); v = x; break; }
    case coltype::i32: { int32_t x; std::memcpy(&x, at, 4); v = x; break; }
    case coltype::i64: { int64_t x; std::memcpy(&x, at, 8); v = static_cast<double>(x); break; }
    default:
      // For a type that is not widened, the graph column decides the length: a number is copied as
      // 8 bytes, anything else over the stored width. b.column must be set by then, which
      // graph_put_rows does before its row loop.
      std::memcpy(slot, at, static_cast<size_t>(b.column->type == coltype::number ? 8 : b.width));
      return;
  }
  std::memcpy(slot, &v, sizeof v);
}
// A labelled value into its slot, graph_widened like any other.
void graph_copy_labelled(const ColumnRecord* value, const GraphBinding& b, uint8_t* slot) {
  // Works on a copy of the binding, changing only where the value is and how it is stored. The
  // graph column stays the same, so the value is converted just as an unlabelled one is.
  GraphBinding from = b;
  from.value_address = value->source;
  from.source_type = value->type;
  from.width = value->width;
  graph_copy_current(from, slot);
}
}  // namespace

// The at_end answer is dropped: callers compare row numbers with src.rows before they move the
// helper.
Status graph_next_row(const GraphSource& src) { return send(src.helper, sel::next, item_of(attr::at_end, ty::i32)); }

Status graph_make_data(GraphCall& call, const AttributeItem& name, Object** out) {
  // One array serves both roads. The manager takes it whole, while a known class gets the object
  // and pool items for new_ and then the last two through yolsetp. Either way the new object comes
  // back in made[2].
  AttributeItem made[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_ptr(attr::pool, call.pool),
                          item_i32(attr::separator, -1), name};
  made[5].id = attr::name;
  Status s = 0;
  if (call.data_class) {
    s = call_fixed(call.data_class->class_object, call.data_class, sel::new_, 2, made + 2);
    if (!failed(s) && made[2].type == ty::object && made[2].v.obj) s = yolsetp(made[2].v.obj, made + 4, 2);
  } else {
    s = send(call.manager, sel::new_inst, std::span<AttributeItem>(made));
  }
  *out = made[2].type == ty::object ? made[2].v.obj : nullptr;
  // Success without an object is turned into st::bad_item. If yolsetp fails, *out still holds the
  // object already made, so the caller can dispose of it.
  return failed(s) ? s : (*out ? 0 : st::bad_item);
}

Status graph_bind_columns(GraphCall& call, Object* data, uint8_t** buffer, std::vector<ColumnRecord*>* columns,
                          std::vector<int32_t>* offsets) {
  *buffer = nullptr;
  AttributeItem first = item_of(attr::first_column, ty::v64);
  if (Status s = send(data, sel::get_attrs, first); failed(s)) return s;
  int32_t size = 0;
  // Each column gets its offset in one shared buffer: a number, a text of width 13 and a number
  // start at 0, 8 and 24, for 32 bytes in all.
  for (auto* c = static_cast<ColumnRecord*>(first.v.ptr); c; c = c->next) {
    columns->push_back(c);
    offsets->push_back(size);
    size += graph_slot_size(c->given_type, c->width);
  }
  *buffer = static_cast<uint8_t*>(pool_alloc(call.pool, std::max(size, kGraphSlotAlign)));
  if (!*buffer) return st::out_of_memory;
  Status s = 0;
  // Stride 0 keeps each column at the same address for every put, so graph_put_rows can refill the
  // slots in place. On failure *buffer stays set and is the caller's to free.
  for (size_t k = 0; k < offsets->size() && !failed(s); ++k)
    s = send(data, sel::set_col, item_i32(attr::column_number, static_cast<int32_t>(k) + 1),
             item_ptr(attr::source, *buffer + (*offsets)[k]), item_i32(attr::stride, 0));
  return s;
}

// The document is reached through this reference instead of a plain pointer, because it may go
// while the call still runs; users of graph_document_of test for null.
void graph_hold_document(GraphCall& call, Object* document) {
  if (document) obj_ref_link(&call.document_alive, document);
}
void graph_let_go_document(GraphCall& call) {
  if (call.document_alive.object) obj_ref_unlink(&call.document_alive);
}
Object* graph_document_of(const GraphCall& call) { return call.document_alive.object; }

Status graph_open_source(GraphCall& call, std::string_view path, std::vector<GraphSource>* into) {
  if (!graph_document_of(call)) return st::bad_item;
  AttributeItem restore[] = {item_of(0, ty::v64), item_obj_out(0), item_text(attr::stored_table_path, path),
                             item_ptr(attr::template_pool, call.pool), item_obj(attr::string_manager, call.strings)};
  Status s = send(graph_document_of(call), sel::locate_document, std::span<AttributeItem>(restore));
  if (failed(s)) return s;
  return graph_adopt_source(call, restore[1].v.obj, restore[0].v.ptr, into);
}

// Takes over the entry: once it is in the list, graph_close_sources deletes it, even if a later
// step here fails. All of call.sources must be adopted before graph_resolve_terms, because
// bindings point at its elements.
Status graph_adopt_source(GraphCall& call, Object* entry, void* dir_handle, std::vector<GraphSource>* into) {
  GraphSource src;
  src.dir_handle = dir_handle;
  src.entry = entry;
  into->push_back(src);  // closed with the others whatever follows
  GraphSource& g = into->back();
  if (!g.entry) return st::bad_item;
  Status s = 0;
  AttributeItem entry_attrs[] = {item_of(attr::data_object, ty::object), item_of(attr::scalar_name, ty::object),
                                 item_of(attr::item_store, ty::pointer)};
  if (s = send(g.entry, sel::get_attrs, std::span<AttributeItem>(entry_attrs)); failed(s)) return s;
  g.data = entry_attrs[0].v.obj;
  g.entry_scalars = entry_attrs[1].v.obj;
  g.entry_store = stream_of(entry_attrs[2]);
  if (!g.data) return st::bad_item;
  AttributeItem data_attrs[] = {item_of(attr::scalar_name, ty::object), item_of(attr::first_column, ty::v64),
                                item_of(attr::column_count, ty::i32)};
  if (s = send(g.data, sel::get_attrs, std::span<AttributeItem>(data_attrs)); failed(s)) return s;
  g.data_scalars = data_attrs[0].v.obj;
  g.columns = static_cast<ColumnRecord*>(data_attrs[1].v.ptr);
  g.column_count = data_attrs[2].v.i32;
  // The table counts as a label/value table only if its scalar under label_table_key is an i32
  // equal to 1; that sends dynamic variables to graph_label_values.
  if (g.data_scalars && call.label_table_key) {
    const AttributeItem mark = yolscvl(g.data_scalars, call.label_table_key, false);
    g.label_values = mark.type == ty::i32 && mark.v.i32 == 1;
  }
  const AttributeItem placement = item_ptr(attr::pool, call.pool);
  if (s = host_new_inst("Yol", "Table_helper", &g.helper, &placement); failed(s)) return s;
  s = send(g.helper, sel::attach, item_obj(0, g.data), item_obj(0, call.strings), item_stream(0, g.entry_store));
  if (failed(s)) return s;
  AttributeItem rows = item_of(attr::stored_rows, ty::dbl);
  if (s = send(g.helper, sel::get_attrs, rows); failed(s)) return s;
  g.rows = static_cast<int64_t>(rows.v.d);
  // The graph is as long as its longest source: tables of 5 and 12 rows give 12.
  call.rows = std::max(call.rows, g.rows);
  return 0;
}

Status graph_resolve_terms(GraphCall& call) {
  call.bindings.reserve(call.bindings.size() + 16);
  if (Status s = graph_resolve_pass(call, false); failed(s)) return s;
  AttributeItem left = item_of(attr::element_count, ty::i32);
  if (Status s = send(call.terms, sel::get_attrs, left); failed(s)) return s;
  // The second pass runs only if terms are left, and may settle them as scalars. Terms that still
  // match nothing stay in the collection without an error.
  return left.v.i32 > 0 ? graph_resolve_pass(call, true) : 0;
}

Status graph_put_rows(GraphCall& call) {
  Status s = send(call.graph_data, sel::odo_init);
  if (failed(s)) return s;
  uint8_t* slots = nullptr;
  std::vector<ColumnRecord*> columns;
  std::vector<int32_t> offsets;
  s = graph_bind_columns(call, call.graph_data, &slots, &columns, &offsets);
  // Columns and bindings are paired by position. A graph data object with more or fewer columns
  // than bindings is refused with st::bad_item, since the row loop indexes both with the same k.
  for (size_t k = 0; k < columns.size() && k < call.bindings.size(); ++k) call.bindings[k].column = columns[k];
  if (!failed(s) && columns.size() != call.bindings.size()) s = st::bad_item;
  // Helpers start before their first row, so each source that has rows is moved onto row 0 here;
  // the data set gets its first observation next.
  for (GraphSource& src : call.sources)
    if (!failed(s) && src.rows > 0) s = graph_next_row(src);
  if (!failed(s)) s = graph_start_dataset(call);
  for (int64_t row = 0; row < call.rows && !failed(s); ++row) {
    for (size_t k = 0; k < offsets.size(); ++k) {
      const GraphBinding& b = call.bindings[k];
      const ColumnRecord* labelled = nullptr;
      // A label helper is moved here, once for each row its column still has, and independently of
      // src.helper.
      if (b.label_helper && row < b.rows)
        labelled = graph_next_labelled(call, *b.source, b.label_helper, b.label_key, &s);
      if (failed(s)) break;
      if (labelled) graph_copy_labelled(labelled, b, slots + offsets[k]);
      else if (!b.label_helper && row < b.rows && b.value_address) graph_copy_current(b, slots + offsets[k]);
      else graph_empty_value(b.column, slots + offsets[k]);
    }
    if (failed(s) || failed(s = send(call.graph_data, sel::put))) break;
    // A source moves only if it has another row. With 3 rows in a graph of 5, its helper moves
    // once before the loop and after rows 0 and 1; rows 3 and 4 get empty values.
    for (GraphSource& src : call.sources)
      if (row + 1 < src.rows && failed(s = graph_next_row(src))) break;
    if (!failed(s) && row + 1 < call.dataset_rows) s = graph_next_observation(call);
  }
  // The buffer is released on failure as well, since graph_bind_columns can fail after allocating
  // it.
  if (slots) pool_free(call.pool, slots);
  return s;
}

void graph_close_dataset(GraphCall& call) {
  if (call.dataset) xoclose(call.dataset, 0);
  // Clearing both makes a second call harmless and lets graph_open_dataset open the data set
  // again.
  call.dataset = call.reader = 0;
}

void graph_close_sources(GraphCall& call, std::vector<GraphSource>* sources) {
  for (GraphBinding& b : call.bindings) {
    // Label helpers belong to bindings on call.sources, so closing another list leaves them alone.
    // They go before the entries are deleted below, because they are attached to those entries'
    // data.
    if (!b.label_helper || sources != &call.sources) continue;
    send(b.label_helper, sel::detach);
    host_delete(b.label_helper);
    b.label_helper = nullptr;
  }
  for (GraphSource& src : *sources) {
    if (src.helper) {
      send(src.helper, sel::detach);
      host_delete(src.helper);
    }
    // A document that went took its paths with it.
    if (src.entry && !failed(host_delete_keeping_pool(src.entry, call.pool)) &&
        src.dir_handle && graph_document_of(call)) {
      AttributeItem dir = item_of(0, ty::v64);
      dir.v.ptr = src.dir_handle;
      send(graph_document_of(call), sel::release_path, dir);
    }
  }
  // After call.sources is cleared, the source pointers in its bindings no longer point at
  // anything, so rows must have been written before this.
  sources->clear();
}
