// The level pass (start_source, 323): one level of function terms evaluated
// over the source table into a new table of the graph document.
//
// Items in: 0 the source output object (a stored table restored), 1 its
// directory entry, 2 the list of FuncInfo records, 3 the level; from 4 on
// 2806 (out: the new table's rows) and 503 (passed to the new output).
// Items 0 and 1 come back as the new table's output object and entry, null
// after a failure; the terms of the level leave the list. The source stays
// the caller's to close.
#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "host/classes/delete_keeping_pool.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/output/graph/graph_store.h"
#include "yol/xop/operators.h"
#include "yol/xop/source_spool.h"

namespace {
constexpr Status kRefused = st::make(0x8000802Au);

// What one call works with besides the object's own data.
struct Level {
  int32_t level = 0;
  Object* terms = nullptr;
  std::vector<FuncInfo*> of_level;  // the level's terms, in list order
  Object* variables = nullptr;      // the source output's dynamic-variable table
  Object* carried = nullptr;        // 503
  StringHandle name = nullptr, label = nullptr;
  Pool* restore_pool = nullptr;     // the source output's: the new output is restored in it
  std::string directory;            // the graph document's current directory
  Object* own_entry = nullptr;      // a sorted table of the level, the source from then on
  void* own_dir = nullptr;
};

Object* graph_document(SessionControlBlock* session, std::string* directory) {
  if (!session || !session->static_graph || !session->static_graph->destination) return nullptr;
  Object* destination = session->static_graph->destination;
  AttributeItem got[] = {item_obj_out(attr::document_manager), item_of(attr::document_directory, ty::text)};
  if (failed(send(destination, sel::get_attrs, std::span<AttributeItem>(got))) || got[0].type != ty::object) return nullptr;
  if (got[1].type == ty::text) directory->assign(got[1].text_view());
  return got[0].v.obj;
}

// The terms of the level, in list order.
Status level_terms(Level& l) {
  AttributeItem n = item_of(attr::element_count, ty::i32);
  if (Status s = send(l.terms, sel::get_attrs, n); failed(s)) return s;
  for (int32_t i = 1; i <= n.v.i32; ++i) {
    AttributeItem value = item_of(attr::node_value, 0);
    if (Status s = send(l.terms, sel::get, item_i32(attr::position, i), value); failed(s)) return s;
    auto* f = static_cast<FuncInfo*>(value.v.ptr);
    if (value.type == ty::pointer && f && f->level == l.level) l.of_level.push_back(f);
  }
  return 0;
}

Status remove_term(Level& l, FuncInfo* f) { return send(l.terms, sel::remove, item_ptr(attr::positional, f)); }

// The source output and its data object as the current source.
Status read_source(ExpOpData* d, Level& l, Object* output) {
  AttributeItem got[] = {item_of(attr::data_object, ty::object), item_of(attr::string_manager, ty::object),
                         item_of(attr::item_store, ty::pointer), item_of(attr::scalar_name, ty::object),
                         item_of(attr::name, ty::handle), item_of(attr::label, ty::handle)};
  if (Status s = send(output, sel::get_attrs, std::span<AttributeItem>(got)); failed(s)) return s;
  d->source_output = output;
  d->source_data = got[0].v.obj;
  if (d->spool) d->spool->end();  // a new source: its rows are kept anew
  if (got[1].v.obj) d->strings = got[1].v.obj;
  d->source_store = stream_of(got[2]);
  l.variables = got[3].v.obj;
  l.name = static_cast<StringHandle>(got[4].v.ptr);
  l.label = static_cast<StringHandle>(got[5].v.ptr);
  l.restore_pool = output->pool;
  if (!d->source_data || !d->strings) return st::bad_item;
  AttributeItem data[] = {item_of(attr::first_column, ty::v64), item_of(attr::column_count, ty::i32),
                          item_of(attr::name, ty::handle)};
  if (Status s = send(d->source_data, sel::get_attrs, std::span<AttributeItem>(data)); failed(s)) return s;
  d->source_columns = static_cast<ColumnRecord*>(data[0].v.ptr);
  d->source_column_count = data[1].v.i32;
  if (data[2].v.ptr) l.name = static_cast<StringHandle>(data[2].v.ptr);
  return 0;
}

// The variable scope: a copy of the source data object's variable table, or an empty one.
Status make_scope(ExpOpData* d) {
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  if (Status s = host_new_inst("Collection", "AssociativeArray", &d->scope, &placement, 1, &flags); failed(s)) return s;
  AttributeItem table = item_of(attr::scalar_name, ty::object);
  if (failed(send(d->source_data, sel::get_attrs, table)) || !table.v.obj) return 0;
  return send(table.v.obj, sel::copy_into, item_obj(0, d->scope));
}

// A name's value in the scopes: the output's variables, the variable scope,
// each source column's properties in order.
AttributeItem look_up(ExpOpData* d, const Level& l, StringHandle name) {
  for (Object* table : {l.variables, d->scope}) {
    if (!table) continue;
    AttributeItem v = yolscvl(table, name, false);
    if (v.type != 0) return v;
  }
  int32_t i = 0;
  for (const ColumnRecord* c = d->source_columns; c && i < d->source_column_count; c = c->next, ++i) {
    if (!c->scalars) continue;
    AttributeItem v = yolscvl(c->scalars, name, false);
    if (v.type != 0) return v;
  }
  return AttributeItem{};
}

const ColumnRecord* source_column(ExpOpData* d, StringHandle name) {
  int32_t i = 0;
  for (const ColumnRecord* c = d->source_columns; c && i < d->source_column_count; c = c->next, ++i)
    if (c->name == name) return c;
  return nullptr;
}

// A dynamic variable or name: a number becomes the number, a text (or a
// handle's text) a column reference; a column reference finds its column,
// whose number joins `needed` and whose "___NOBS___" becomes the stage's
// input count.
void resolve(ExpOpData* d, const Level& l, TermArgument& a, OperatorStage* stage, std::vector<int32_t>* needed) {
  if (a.kind == termkind::dynamic || a.kind == termkind::name) {
    AttributeItem v = look_up(d, l, a.value.text);
    if (v.type == ty::handle && v.v.ptr) {
      const AttributeItem again = look_up(d, l, static_cast<StringHandle>(v.v.ptr));
      if (again.type != 0) v = again;
    }
    switch (v.type) {
      case ty::dbl: a.kind = termkind::number, a.value.number = v.v.d; break;
      case ty::i32: a.kind = termkind::number, a.value.number = v.v.i32; break;
      case ty::i64: a.kind = termkind::number, a.value.number = double(v.v.i64); break;
      case ty::handle: a.kind = termkind::column, a.value.text = static_cast<StringHandle>(v.v.ptr); break;
      case ty::text:
        a.kind = termkind::column;
        a.value.text = yolstxt(d->strings, v.p.text, v.v.counted.len);
        break;
      default: break;
    }
  }
  if (a.kind != termkind::name && a.kind != termkind::column) return;
  const ColumnRecord* c = source_column(d, a.value.text);
  if (!c) return;
  a.kind = termkind::column;
  a.column = c;
  if (std::find(needed->begin(), needed->end(), c->number) == needed->end()) needed->push_back(c->number);
  if (!c->scalars) return;
  const AttributeItem nobs = yolscvl(c->scalars, yolstxt(d->strings, "___NOBS___", 10), false);
  if (nobs.type == ty::dbl && nobs.v.d >= 0) stage->input_count = static_cast<int64_t>(nobs.v.d);
}

// EXISTS, on the argument as the template wrote it: a dynamic variable or
// name found in a scope, or a column of the source.
double exists(ExpOpData* d, const Level& l, const TermArgument& a) {
  if (a.kind == termkind::dynamic || a.kind == termkind::name) {
    const StringHandle name = a.option_name && a.kind == termkind::dynamic ? a.option_name : a.value.text;
    if (look_up(d, l, name).type != 0) return 1.0;
    return source_column(d, a.value.text) ? 1.0 : 0.0;
  }
  if (a.kind == termkind::column) return source_column(d, a.value.text) ? 1.0 : 0.0;
  return 0.0;
}
}  // namespace

namespace {
// A stage for the term, linked at the end of the list.
Status new_stage(ExpOpData* d, FuncInfo* f, int32_t columns) {
  auto* stage = static_cast<OperatorStage*>(pool_alloc(d->pool, sizeof(OperatorStage)));
  if (!stage) return st::out_of_memory;
  std::memset(stage, 0, sizeof *stage);
  stage->code = f->code;
  stage->column_count = columns;
  if (columns > 0) {
    stage->slots = static_cast<ResultColumnSlot*>(pool_alloc(d->pool, sizeof(ResultColumnSlot) * size_t(columns)));
    if (!stage->slots) return st::out_of_memory;
    std::memset(stage->slots, 0, sizeof(ResultColumnSlot) * size_t(columns));
  }
  stage->previous = d->last_stage;
  if (d->last_stage) d->last_stage->next = stage;
  else d->first_stage = stage;
  d->last_stage = stage;
  f->stage = stage;
  return 0;
}

// An operator that failed gives no column: said once in the log, with its
// term's column; the level goes on.
void warn_failed(ExpOpData* d, const FuncInfo* f, Status s) {
  const std::string name = f->result_name ? yolgstr_copy(d->strings, f->result_name) : std::string("?");
  xpslog("%2zThe graph function of code %d computing %s failed (status 0x%08X): %s is left empty.", f->code,
         name.c_str(), static_cast<uint32_t>(s), name.c_str());
}

// One term of the stage phase: its stage, its arguments resolved (EXISTS on
// them as written), its operator set up on the columns it reads.
Status stage_term(Object* self, ExpOpData* d, Level& l, FuncInfo* f) {
  const XopOperator* op = xop_operator(f->code);
  const int32_t columns = op ? (op->columns < 0 ? f->argument_count + 1 : op->columns)
                             : (f->code == opcode::exists || f->code == opcode::where ? 0 : 1);
  if (Status s = new_stage(d, f, columns); failed(s)) return s;
  const double found = f->code == opcode::exists && f->argument_count > 0 ? exists(d, l, f->arguments[0]) : 0.0;
  std::vector<int32_t> needed;
  for (int32_t i = 0; i < f->argument_count; ++i) resolve(d, l, f->arguments[i], f->stage, &needed);
  if (f->code == opcode::exists)
    return send(d->result, sel::scalar_set, graph_handle_item(attr::scalar_name, f->result_name),
                item_double(attr::scalar_value, found));
  if (d->result_rows == 0) d->result_rows = d->source_rows;
  if (!op) return 0;
  Status s = xop_attach(d, &needed);
  if (!failed(s)) s = op->setup(self, d, f);
  if (failed(s)) {
    f->stage->rows = 0;
    warn_failed(d, f, s);
  }
  d->result_rows = std::max(d->result_rows, f->stage->rows);
  return 0;
}

// The source columns after the result columns, reading from the reader's value buffers.
Status declare_source_columns(ExpOpData* d) {
  int32_t i = 0;
  for (const ColumnRecord* c = d->source_columns; c && i < d->source_column_count; c = c->next, ++i) {
    std::vector<AttributeItem> items = {graph_handle_item(attr::name, c->name),
                                        graph_handle_item(attr::label, c->label),
                                        item_i32(attr::value_type, c->given_type ? c->given_type : c->type),
                                        item_i32(attr::length, c->width),
                                        item_ptr(attr::source, c->source)};
    if (c->format_name) items.push_back(graph_handle_item(attr::format_name, c->format_name));
    if (c->scalars) items.push_back(item_obj(attr::scalar_array, c->scalars));
    if (Status s = send(d->result, sel::new_col, std::span<AttributeItem>(items)); failed(s)) return s;
  }
  return 0;
}

// The row loop: each stage's values up to its rows (blank from there), the
// source columns blank beyond the source rows, one put per row.
Status row_loop(Object* self, ExpOpData* d) {
  for (int64_t r = 0;; ++r) {
    for (OperatorStage* stage = d->first_stage; stage; stage = stage->next) {
      if (stage->rows < r) continue;
      const XopOperator* op = xop_operator(stage->code);
      for (int32_t k = 0; k < stage->column_count; ++k) {
        ColumnRecord* c = stage->slots[k].column;
        if (!c) continue;
        auto* to = static_cast<uint8_t*>(c->source);
        if (r == stage->rows) graph_empty_value(c, to);
        else if (op && op->value) op->value(stage, k, r, to);
      }
      if (r == stage->rows && op && op->finish) op->finish(stage);
    }
    if (r == d->source_rows) {
      int32_t i = 0;
      for (const ColumnRecord* c = d->source_columns; c && i < d->source_column_count; c = c->next, ++i)
        if (c->source) graph_empty_value(c, static_cast<uint8_t*>(c->source));
    }
    if (r >= d->result_rows) return 0;
    if (Status s = send(self, sel::put_records, item_ptr(attr::positional, d->row)); failed(s)) return s;
  }
}

// The new output's dynamic-variable table: a copy of the source output's, in
// the level's pool, which the new output also takes as its scalars.
Status copy_variables(ExpOpData* d, const Level& l, Object** copy) {
  *copy = nullptr;
  if (!l.variables) return 0;
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  if (Status s = host_new_inst("Collection", "AssociativeArray", copy, &placement, 1, &flags); failed(s)) return s;
  return send(l.variables, sel::copy_into, item_obj(0, *copy));
}

// The variables as name and value items describing the new output.
Status variable_items(Object* variables, std::vector<AttributeItem>* out) {
  if (!variables) return 0;
  AttributeItem iter = item_obj_out(attr::positional);
  if (Status s = send(variables, sel::new_iter, iter); failed(s)) return s;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, 0)};
    if (failed(send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    // A value kept by reference is described by the value it refers to.
    AttributeItem value = yolscvl(variables, at[1].v.ptr, false);
    at[1].id = attr::scalar_name;
    value.id = attr::scalar_value;
    out->push_back(at[1]);
    out->push_back(value);
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
  return 0;
}

// Stores the result rows as a new table and restores it as an output.
Status store_and_reopen(ExpOpData* d, Level& l, const std::function<Status()>& put_rows, Object** entry,
                        void** dir) {
  Object* variables = nullptr;
  if (Status s = copy_variables(d, l, &variables); failed(s)) return s;
  GraphTableSpec spec;
  spec.document = d->document;
  if (Status s = host_find_class("yol", "output", &spec.output_class); failed(s)) return s;
  spec.pool = d->pool;
  spec.strings = d->strings;
  spec.directory = l.directory;
  spec.name = l.name;
  spec.label = l.label;
  if (Status s = variable_items(variables, &spec.described); failed(s)) return s;
  if (l.carried) spec.described.push_back(item_obj(attr::restore_context, l.carried));
  // The copy describes the new output, which takes it as its own scalars.
  // It is not sent as override_scalars: that replaces the object's scalars
  // and every column's properties from a per-level array, and would drop
  // the result columns' own.
  std::string path;
  ObjectRef alive{};  // the result data object ends itself once the writer took its rows
  obj_ref_link(&alive, d->result);
  Status s = graph_store_table(spec, d->result, put_rows, &path);
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  d->result = nullptr;
  if (failed(s)) return s;
  AttributeItem restore[] = {item_of(0, ty::v64), item_obj_out(0), item_text(attr::stored_table_path, path),
                             item_ptr(attr::template_pool, l.restore_pool), item_obj(attr::string_manager, d->strings)};
  if (s = send(d->document, sel::locate_document, std::span<AttributeItem>(restore)); failed(s)) return s;
  *entry = restore[1].v.obj;
  *dir = restore[0].v.ptr;
  return *entry ? 0 : st::bad_item;
}

// A new result data object named as the source.
Status new_result(ExpOpData* d, const Level& l) {
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  if (Status s = host_new_inst("yol", "data", &d->result, &placement); failed(s)) return s;
  if (Status s = send(d->result, sel::set_attrs, graph_handle_item(attr::name, l.name)); failed(s)) return s;
  d->next_result_column = 1;
  d->row = nullptr;
  return xobfnd(d->result, sel::put, &d->put_fn, &d->put_context);
}

// A sorted table the level made for itself goes once the next one replaces it.
void close_own(ExpOpData* d, Level& l) {
  if (l.own_entry) host_delete_keeping_pool(l.own_entry, l.restore_pool);
  if (l.own_dir) {
    AttributeItem dir = item_of(0, ty::v64);
    dir.v.ptr = l.own_dir;
    send(d->document, sel::release_path, dir);
  }
  l.own_entry = nullptr;
  l.own_dir = nullptr;
}

// A sort or rank term: a new table of the source with the term's column
// first, which is the source of the rest of the level. A term without a
// column makes no table.
Status sort_term(Object* self, ExpOpData* d, Level& l, FuncInfo* f) {
  if (Status s = new_stage(d, f, 1); failed(s)) return s;
  std::vector<int32_t> needed;
  for (int32_t i = 0; i < f->argument_count; ++i) resolve(d, l, f->arguments[i], f->stage, &needed);
  if (Status s = new_result(d, l); failed(s)) return s;
  Status s = xop_sort_declare(d, f);
  if (failed(s)) {
    warn_failed(d, f, s);
    host_delete(d->result);
    d->result = nullptr;
    return 0;
  }
  d->result_rows = d->source_rows;
  Object* entry = nullptr;
  void* dir = nullptr;
  if (s = declare_source_columns(d); failed(s)) return s;
  if (s = send(d->result, sel::odo_init); failed(s)) return s;
  if (d->ahead) {  // the rows put are kept as they go, for the table's reading as the next source
    AttributeItem first = item_of(attr::first_column, ty::v64);
    if (!failed(send(d->result, sel::get_attrs, first)))
      d->ahead->begin(static_cast<ColumnRecord*>(first.v.ptr), INT32_MAX, d->source_rows);
    d->ahead->restart();
  }
  s = store_and_reopen(d, l, [self, d, f] { return xop_sort_rows(self, d, f); }, &entry, &dir);
  if (failed(s)) return s;
  close_own(d, l);
  l.own_entry = entry;
  l.own_dir = dir;
  d->source_dir = dir;
  if (s = read_source(d, l, entry); failed(s)) return s;
  return xop_attach(d);
}

// The level after the refusals: sort terms, then the stages, then the table.
Status run_level(Object* self, ExpOpData* d, Level& l, Object** entry, void** dir) {
  if (Status s = level_terms(l); failed(s)) return s;
  if (Status s = xop_attach(d); failed(s)) return s;
  if (Status s = make_scope(d); failed(s)) return s;
  for (FuncInfo* f : l.of_level) {
    if (f->code < opcode::arank || f->code > opcode::last_sort) continue;
    if (Status s = sort_term(self, d, l, f); failed(s)) return s;
    if (Status s = remove_term(l, f); failed(s)) return s;
  }
  d->first_stage = d->last_stage = nullptr;
  d->result_rows = d->source_rows;
  if (Status s = new_result(d, l); failed(s)) return s;
  // BIN stages first: a fit of the same column, wherever its term stands,
  // then draws on the histogram's bins.
  std::vector<FuncInfo*> staged;
  for (FuncInfo* f : l.of_level)
    if (f->code < opcode::arank || f->code > opcode::last_sort) staged.push_back(f);
  std::stable_partition(staged.begin(), staged.end(), [](const FuncInfo* f) { return f->code == opcode::bin; });
  for (FuncInfo* f : staged) {
    if (Status s = stage_term(self, d, l, f); failed(s)) return s;
    if (Status s = remove_term(l, f); failed(s)) return s;
  }
  xop_summaries(d, warn_failed);
  if (Status s = xop_attach(d); failed(s)) return s;
  // No pass follows the row loop's: its rows are read, not kept (a level of
  // summaries alone would otherwise copy the whole source to a work file).
  if (d->spool) d->spool->last_pass();
  if (Status s = declare_source_columns(d); failed(s)) return s;
  if (Status s = send(d->result, sel::odo_init); failed(s)) return s;
  if (Status s = store_and_reopen(d, l, [self, d] { return row_loop(self, d); }, entry, dir); failed(s)) return s;
  // WHERE re-imports the source once its rows are read.
  send(d->reader, sel::detach);
  for (FuncInfo* f : staged)
    if (f->code == opcode::where)
      if (Status s = xop_where(d); failed(s)) warn_failed(d, f, s);
  return 0;
}

// What one level made goes, whatever happened.
void end_level(ExpOpData* d) {
  // A stage the row loop did not reach the end of is finished here.
  for (OperatorStage* stage = d->first_stage; stage; stage = stage->next) {
    const XopOperator* op = xop_operator(stage->code);
    if (stage->work && op && op->finish) op->finish(stage);
  }
  if (d->result) host_delete(d->result);
  if (d->scope) host_delete(d->scope);
  if (d->reader) send(d->reader, sel::detach);
  for (SourceSpool* spool : {d->spool, d->ahead})
    if (spool) spool->end();
  if (d->pool) xmpoold(d->pool);
  d->result = d->scope = nullptr;
  d->pool = nullptr;
  d->first_stage = d->last_stage = nullptr;
  d->current = nullptr;
  d->row = nullptr;
  d->source_output = d->source_data = nullptr;
  d->source_columns = nullptr;
}
}  // namespace

Status xop_attach(ExpOpData* d, const std::vector<int32_t>* numbers) {
  send(d->reader, sel::detach);
  std::vector<AttributeItem> items = {item_obj(0, d->source_data), item_obj(0, d->strings),
                                      item_stream(0, d->source_store)};
  if (numbers) {
    AttributeItem list = item_of(attr::columns_read, ty::pointer);
    list.v.counted.len = size32(numbers->size());
    list.p.ptr = const_cast<int32_t*>(numbers->data());
    items.push_back(list);
  }
  Status s = send(d->reader, sel::attach, std::span<AttributeItem>(items));
  d->delivered = 0;
  if (failed(s)) return s;
  AttributeItem rows = item_of(attr::stored_rows, ty::dbl);
  if (s = send(d->reader, sel::get_attrs, rows); failed(s)) return s;
  d->source_rows = rows.v.d != rows.v.d ? INT64_MAX : static_cast<int64_t>(rows.v.d);
  if (d->spool) {
    if (!d->spool->described()) {
      // A source a sort of the level has just written comes with its rows.
      if (d->ahead && d->ahead->rebind(d->source_columns, d->source_column_count, d->source_rows))
        std::swap(d->spool, d->ahead);
      else
        d->spool->begin(d->source_columns, d->source_column_count, d->source_rows);
      if (d->ahead) d->ahead->end();
    }
    d->spool->restart();
  }
  return 0;
}

Status xop_start_source(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  ExpOpData* d = exp_op_data(self);
  Level l;
  if (count < 4) return st::too_few_items;
  Items rest(count - 4, items + 4);
  AttributeItem* rows_out = rest.find(attr::stored_rows);
  if (AttributeItem* carried = rest.find(attr::restore_context)) l.carried = carried->v.obj;
  Object* source = items[0].type == ty::object ? items[0].v.obj : nullptr;
  l.terms = items[2].type == ty::object ? items[2].v.obj : nullptr;
  l.level = items[3].v.i32;
  d->document = graph_document(d->yol.session, &l.directory);
  d->source_dir = items[1].v.ptr;
  items[0] = item_obj(items[0].id, nullptr);
  items[1].v.ptr = nullptr;
  if (!d->document || !source || !l.terms || l.level == -1) {
    if (d->reader) send(d->reader, sel::detach);
    return kRefused;
  }
  d->pool = wmrpc(1024, 1024, 0, nullptr);
  if (!d->pool) return st::out_of_memory;
  // Without a spool every pass reads the stored table: slower, the same rows.
  if (!d->spool) d->spool = new (std::nothrow) SourceSpool;
  if (!d->ahead) d->ahead = new (std::nothrow) SourceSpool;
  d->next_result_column = 1;
  Status s = read_source(d, l, source);
  if (!failed(s) && !d->reader) {
    const AttributeItem placement = item_ptr(attr::pool, self->pool);
    s = host_new_inst("yol", "table_helper", &d->reader, &placement);
    if (!failed(s)) s = xobfnd(d->reader, sel::next, &d->next_fn, &d->next_context);
  }
  Object* entry = nullptr;
  void* dir = nullptr;
  if (!failed(s)) s = run_level(self, d, l, &entry, &dir);
  const int64_t result_rows = d->result_rows;
  close_own(d, l);
  end_level(d);
  if (failed(s)) return s;
  items[0] = item_obj(items[0].id, entry);
  items[1].v.ptr = dir;
  if (rows_out) *rows_out = item_double(attr::stored_rows, static_cast<double>(result_rows));
  return 0;
}
