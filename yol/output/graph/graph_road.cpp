// The graph road of end_output: an output whose statistical graph template
// was kept aside while its table went to the graph document comes back here
// when it ends. Its stored table is read back, the columns the graph needs are
// stored as a table of their own (bound as add_graph binds them), the
// template's records are computed level by level into further stored tables
// (its compound sub-expressions here, its graph function calls by the
// expression operator), and one graph output bound to the last stored table
// is added and ended through the manager, for every destination.
//
// Everything the road makes lives in a pool of its own, deleted at the end;
// the output object goes at the start, once its stored path is known.
#include "yol/output/graph/graph_road.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/assert.h"
#include "host/core/callables.h"
#include "host/classes/delete_keeping_pool.h"
#include "host/parsing/expressions.h"
#include "host/core/letter_case.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/core/keyed_values.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_paths.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/output/graph/graph_store.h"
#include "yol/output/manager/manager_data.h"
#include "yol/output/objects/output_object.h"
#include "yol/output/objects/variable_resolver.h"

namespace {
constexpr char kNobs[] = "___NOBS___";
constexpr char kLevel[] = "___LEVEL___";
constexpr int32_t kTermAll = 0;
constexpr size_t kAnswerRecordSize = 16;  // what export_interface writes besides its items

// One run of the road.
struct Road {
  Object* manager = nullptr;
  GraphRoadSide side;
  GraphCall call;
  Object* templ = nullptr;  // the graph template
  StringHandle template_name = nullptr;
  StringHandle name = nullptr;
  StringHandle label = nullptr;
  StringHandle level_key = nullptr;
  std::string document_directory;      // where the road's tables are stored (a path text)
  Object* variables = nullptr;         // the template's sub-expressions (ExprInfo records)
  Object* expressions = nullptr;       // its function terms (FuncInfo records), computed by
  Object* expression_op = nullptr;     // the expression operator
  int32_t top_level = 0;
  std::string stored_path;  // the current stored table
};


// The template's highest level (its order numbers run from there down to 0).
Status template_top_level(Road& r) {
  uint8_t answer[kAnswerRecordSize] = {};
  AttributeItem items[] = {item_of(0, 26), item_ptr(0, answer), item_i32(attr::graph_top_level, 0)};
  if (Status s = send(r.templ, sel::export_interface, std::span<AttributeItem>(items)); failed(s)) return s;
  r.top_level = items[2].status == 0 ? items[2].v.i32 : 0;
  return 0;
}

// A copy of one of the template's collections; null when it holds nothing.
Status template_collection(Road& r, int16_t id, Object** out) {
  AttributeItem got = item_obj_out(id);
  Status s = send(r.templ, sel::get_unresolved_terms, got);
  *out = got.type == ty::object ? got.v.obj : nullptr;
  return s;
}

// An output object made by no manager, in the road's pool, described by
// `described` (item 0 a placeholder).
Status new_output(Road& r, AttributeItem* described, uint16_t count, Object** out) {
  return graph_new_output(r.side.output_class, r.call.pool, r.call.strings, described, count, out);
}

// Stores the data object's rows as a table of the graph document, below the
// document's current directory; r.stored_path names it from then on.
Status store_table(Road& r, Object* data, const std::function<Status()>& put_rows) {
  GraphTableSpec spec;
  spec.document = graph_document_of(r.call);
  spec.output_class = r.side.output_class;
  spec.pool = r.call.pool;
  spec.strings = r.call.strings;
  spec.directory = r.document_directory;
  spec.name = r.name;
  spec.label = r.label;
  return graph_store_table(spec, data, put_rows, &r.stored_path);
}

// The stored table from now on: the one at r.stored_path.
Status reopen_stored(Road& r) {
  graph_close_sources(r.call, &r.call.sources);
  r.call.bindings.clear();
  r.call.rows = 0;
  return graph_open_source(r.call, r.stored_path, &r.call.sources);
}

// The entry's scalars as the road's own, with the stored table's row count.
Status take_scalars(Road& r) {
  const GraphSource& src = r.call.sources.front();
  const AttributeItem placement = item_ptr(attr::pool, r.call.pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  Status s = host_new_inst("Collection", "AssociativeArray", &r.call.scalar_table, &placement, 1, &flags);
  if (failed(s)) return s;
  if (src.entry_scalars) {
    if (s = send(src.entry_scalars, sel::copy_into, item_obj(0, r.call.scalar_table)); failed(s)) return s;
  }
  if (yolscvl(r.call.scalar_table, r.call.nobs_key, false).type != 0) return 0;
  AttributeItem pair[] = {graph_handle_item(0, r.call.nobs_key), item_double(0, static_cast<double>(src.rows))};
  return send(r.call.scalar_table, sel::add, std::span<AttributeItem>(pair));
}

// The road's scalars onto a data object it stores, so that they travel with
// the stored table.
Status scalars_onto(const Road& r, Object* data) {
  AttributeItem iter = item_obj_out(attr::positional);
  Status s = send(r.call.scalar_table, sel::new_iter, iter);
  if (failed(s)) return s;
  for (;;) {
    AttributeItem at[3] = {item_of(attr::at_end, ty::i32), item_of(attr::current_key, ty::handle),
                           item_of(attr::current_value, 0)};
    if (failed(send(iter.v.obj, sel::get_attrs, at)) || at[0].v.i32) break;
    at[1].id = attr::scalar_name;
    at[2].id = attr::scalar_value;
    if (s = send(data, sel::scalar_set, at[1], at[2]); failed(s)) break;
    send(iter.v.obj, sel::next);
  }
  host_delete(iter.v.obj);
  return s;
}

// The road's scalars from now on: the data object's (a variable bound to a
// column is no scalar any more).
Status scalars_from(Road& r, Object* data) {
  AttributeItem set = item_of(attr::scalar_name, ty::object);
  if (Status s = send(data, sel::get_attrs, set); failed(s)) return s;
  if (!set.v.obj) return 0;
  Object* kept = r.call.scalar_table;
  const AttributeItem placement = item_ptr(attr::pool, r.call.pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  Status s = host_new_inst("Collection", "AssociativeArray", &r.call.scalar_table, &placement, 1, &flags);
  if (failed(s)) {
    r.call.scalar_table = kept;
    return s;
  }
  host_delete(kept);
  return send(set.v.obj, sel::copy_into, item_obj(0, r.call.scalar_table));
}

// The columns the graph's terms name, stored as a table of their own.
Status store_graph_columns(Road& r) {
  AttributeItem name = graph_handle_item(attr::name, r.name);
  Status s = graph_make_data(r.call, name, &r.call.graph_data);
  if (failed(s)) return s;
  obj_ref_link(&r.call.data_alive, r.call.graph_data);
  if (s = scalars_onto(r, r.call.graph_data); failed(s)) return s;
  if (s = template_collection(r, attr::unresolved_terms, &r.call.terms); failed(s)) return s;
  if (!r.call.terms) return st::bad_item;
  if (r.call.rows > 0) {
    if (s = graph_resolve_terms(r.call); failed(s)) return s;
  }
  if (s = scalars_from(r, r.call.graph_data); failed(s)) return s;
  s = store_table(r, r.call.graph_data, [&r] { return graph_put_rows(r.call); });
  if (failed(s)) return s;
  return reopen_stored(r);
}

// ---- Levels of sub-expressions ----

struct Computed {
  StringHandle name;
  StringHandle label;
  ExprNode* tree;
};

// The records of a list (pointer items), in the list's order.
template <class Record>
std::vector<const Record*> list_records(Object* list) {
  std::vector<const Record*> out;
  AttributeItem n = item_of(attr::element_count, ty::i32);
  if (!list || failed(send(list, sel::get_attrs, n))) return out;
  for (int32_t i = 1; i <= n.v.i32; ++i) {
    AttributeItem value = item_of(attr::node_value, 0);
    if (failed(send(list, sel::get, item_i32(attr::position, i), value))) continue;
    if (value.type == ty::pointer && value.v.ptr) out.push_back(static_cast<const Record*>(value.v.ptr));
  }
  return out;
}

// Compiles one sub-expression against the stored table: a constant becomes
// a scalar of the road, anything that reads a column a computed column. The
// column's label is the option expression it was written in.
Status compile_variable(Road& r, const ExprInfo& e, std::vector<Computed>* columns) {
  const GraphSource& src = r.call.sources.front();
  ExprNode* tree = nullptr;
  if (!e.tree || !e.result_name) return st::bad_item;
  Status s = xowrcpyt(r.call.pool, e.tree, &tree);
  if (failed(s)) return s;
  VariableContext context{src.data, nullptr, varkind::constant, r.call.strings, 0};
  s = xowrcusr(tree, vir2g(Resolve_variables), &context);
  if (!failed(s)) s = xowrtran(tree);
  if (failed(s)) {
    xowrfret(tree);
    return s;
  }
  if (context.result_kind == varkind::constant && context.rows <= static_cast<double>(src.rows)) {
    ExprResult result{};
    s = xoweval(tree, nullptr, &result);
    xowrfret(tree);
    if (failed(s) || result.type != exprres::number) return s;
    AttributeItem pair[] = {graph_handle_item(0, e.result_name), item_double(0, result.number)};
    return send(r.call.scalar_table, sel::add, std::span<AttributeItem>(pair));
  }
  columns->push_back({e.result_name, e.source, tree});
  return 0;
}

// An integer value in its place becomes the number it is.
void widen(int32_t type, uint8_t* place) {
  double value = 0;
  switch (type) {
    case coltype::i16: { int16_t x; std::memcpy(&x, place, sizeof x); value = x; break; }
    case coltype::i32: { int32_t x; std::memcpy(&x, place, sizeof x); value = x; break; }
    case coltype::i64: { int64_t x; std::memcpy(&x, place, sizeof x); value = static_cast<double>(x); break; }
    default: return;
  }
  std::memcpy(place, &value, sizeof value);
}

// A level's table: every stored column carried over (integers as numbers)
// and the computed columns, evaluated on each stored row.
Status store_level(Road& r, int32_t level, std::vector<Computed>& computed) {
  GraphSource& src = r.call.sources.front();
  Object* data = nullptr;
  Status s = graph_make_data(r.call, graph_handle_item(attr::name, r.name), &data);
  if (failed(s)) return s;
  ObjectRef alive{};
  obj_ref_link(&alive, data);
  s = scalars_onto(r, data);
  std::vector<const ColumnRecord*> carried;
  int32_t i = 0;
  for (const ColumnRecord* c = src.columns; c && i < src.column_count && !failed(s); c = c->next, ++i) {
    const bool number = c->type == coltype::i16 || c->type == coltype::i32 || c->type == coltype::i64 ||
                        c->type == coltype::number;
    const int32_t type = number ? coltype::number : (c->type == coltype::counted ? coltype::text : c->type);
    AttributeItem items[] = {graph_handle_item(attr::name, c->name), graph_handle_item(attr::label, c->label),
                             item_i32(attr::value_type, type), item_i32(attr::length, number ? 8 : c->width)};
    s = send(data, sel::new_col, std::span<AttributeItem>(items));
    carried.push_back(c);
  }
  for (const Computed& c : computed) {
    if (failed(s)) break;
    std::vector<AttributeItem> items = {graph_handle_item(attr::name, c.name), graph_handle_item(attr::label, c.label),
                                        item_i32(attr::value_type, coltype::number), item_i32(attr::length, 8),
                                        graph_handle_item(attr::scalar_name, r.call.nobs_key),
                                        item_double(attr::scalar_value, static_cast<double>(src.rows)),
                                        graph_handle_item(attr::scalar_name, r.level_key),
                                        item_i32(attr::scalar_value, level)};
    if (c.label) {
      items.push_back(graph_handle_item(attr::scalar_name, c.name));
      items.push_back(graph_handle_item(attr::scalar_value, c.name));
    }
    s = send(data, sel::new_col, std::span<AttributeItem>(items));
  }
  uint8_t* slots = nullptr;
  std::vector<ColumnRecord*> columns;
  std::vector<int32_t> offsets;
  if (!failed(s)) s = send(data, sel::odo_init);
  if (!failed(s)) s = graph_bind_columns(r.call, data, &slots, &columns, &offsets);
  // The stored row as its data object lays it out, for the compiled variables.
  AttributeItem length = item_of(attr::row_length, ty::i32);
  if (!failed(s)) s = send(src.data, sel::get_attrs, length);
  std::vector<uint8_t> row(static_cast<size_t>(std::max(length.v.i32, 8)));
  auto put_rows = [&]() -> Status {
    for (int64_t n = 0; n < src.rows; ++n) {
      if (Status t = graph_next_row(src); failed(t)) return t;
      for (size_t k = 0; k < carried.size(); ++k) {
        const ColumnRecord* c = carried[k];
        uint8_t* place = slots + offsets[k];
        if (!c->source) {
          graph_empty_value(columns[k], place);
          continue;
        }
        // Numbers also go to the stored row's own place, where the compiled
        // variables read them; texts only to the new table.
        if (c->type != coltype::counted && c->type != coltype::text && c->width <= 8 &&
            c->row_offset + c->width <= size32(row.size()))
          std::memcpy(row.data() + c->row_offset, c->source, static_cast<size_t>(c->width));
        std::memcpy(place, c->source, static_cast<size_t>(std::min(c->width, columns[k]->width)));
        widen(c->type, place);
      }
      for (size_t k = 0; k < computed.size(); ++k) {
        ExprResult result{};
        if (Status t = xoweval(computed[k].tree, row.data(), &result); failed(t)) return t;
        const double value = result.type == exprres::number ? result.number : expr_missing();
        std::memcpy(slots + offsets[carried.size() + k], &value, 8);
      }
      if (Status t = send(data, sel::put); failed(t)) return t;
    }
    return Status{0};
  };
  if (!failed(s)) s = store_table(r, data, put_rows);
  if (slots) pool_free(r.call.pool, slots);
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete_keeping_pool(left, r.call.pool);
  }
  if (failed(s)) return s;
  return reopen_stored(r);
}

// Whether the template's function terms (a list of FuncInfo records) hold
// one of the level.
bool level_has_terms(Object* terms, int32_t level) {
  for (const FuncInfo* f : list_records<FuncInfo>(terms))
    if (f->level == level) return true;
  return false;
}

// The expression operator computes the level's function terms on the stored
// table into a table it stores: it is handed the stored output and its entry
// and hands back the new ones, which are the stored table from now on.
Status compute_expressions(Road& r, int32_t level) {
  if (!level_has_terms(r.expressions, level)) return 0;
  GraphSource& src = r.call.sources.front();
  AttributeItem items[] = {item_obj(0, src.entry), graph_record_item(src.dir_handle), item_obj(0, r.expressions),
                           item_i32(0, level), item_double(attr::stored_rows, static_cast<double>(src.rows))};
  if (Status s = send(r.expression_op, sel::start_source, std::span<AttributeItem>(items)); failed(s)) return s;
  Object* entry = items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!entry || entry == src.entry) return 0;  // nothing stored for this level
  graph_close_sources(r.call, &r.call.sources);
  r.call.bindings.clear();
  r.call.rows = 0;
  return graph_adopt_source(r.call, entry, items[1].v.ptr, &r.call.sources);
}

Status compute_levels(Road& r) {
  const std::vector<const ExprInfo*> records = list_records<ExprInfo>(r.variables);
  for (int32_t level = r.top_level; level >= 0; --level) {
    std::vector<Computed> computed;
    Status s = 0;
    for (const ExprInfo* e : records)
      if (e->level == level && failed(s = compile_variable(r, *e, &computed))) break;
    if (!failed(s) && !computed.empty()) s = store_level(r, level, computed);
    for (Computed& c : computed) xowrfret(c.tree);
    if (!failed(s) && r.expression_op) s = compute_expressions(r, level);
    if (failed(s)) return s;
  }
  return 0;
}

// ---- The graph output ----

// The graph output, added through the manager: the output manager makes it
// from the items; the document manager is handed one made here (it adds only
// what its caller made).
Status add_graph_through_manager(Road& r, Object** output) {
  GraphSource& src = r.call.sources.front();
  *output = nullptr;
  AttributeItem described[] = {item_obj(0, nullptr),
                               item_obj(attr::data_object, src.data),
                               graph_handle_item(attr::template_name, r.template_name),
                               item_flag(attr::route, -1),
                               graph_handle_item(attr::name, r.name),
                               graph_handle_item(attr::label, r.label)};
  if (!r.side.stand_in) {
    std::vector<AttributeItem> add(std::begin(described), std::end(described));
    add[0] = item_obj_out(0);
    add.push_back(item_ptr(attr::pool, r.call.pool));
    add.push_back(item_obj(attr::string_manager, r.call.strings));
    Status s = send(r.manager, sel::add_output, std::span<AttributeItem>(add));
    *output = add[0].type == ty::object ? add[0].v.obj : nullptr;
    return s;
  }
  if (Status s = new_output(r, described, static_cast<uint16_t>(std::size(described)), output); failed(s)) return s;
  return send(r.manager, sel::add_output, item_obj(0, *output));
}

// Adds the graph output bound to the last stored table, puts its rows and ends it.
Status add_graph_output(Road& r, int32_t count, AttributeItem* items) {
  GraphSource& src = r.call.sources.front();
  Object* output = nullptr;
  Status s = add_graph_through_manager(r, &output);
  if (!output) return failed(s) ? s : st::bad_item;
  ObjectRef alive{};
  obj_ref_link(&alive, output);
  if (!failed(s)) {
    for (int64_t n = 0; n < src.rows && !failed(s); ++n) {
      s = graph_next_row(src);
      if (!failed(s)) s = send(src.data, sel::put);
    }
  }
  const Status termed = failed(s) ? 0 : send(src.data, sel::term, item_i32(attr::delete_on_term, kTermAll));
  // The stored table closes before the graph output ends: that end may close
  // the graph document, and with it the store.
  graph_close_sources(r.call, &r.call.sources);
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    if (items[i].id != attr::document_path_out) continue;
    AttributeItem path = item_of(attr::document_path, ty::handle);
    s = send(output, sel::get_attrs, path);
    items[i] = graph_handle_item(attr::document_path_out, static_cast<StringHandle>(path.v.ptr));
  }
  Status ended = send(r.manager, sel::end_output, item_obj(attr::keep_pool, output));
  // An output the manager could not end goes before the road's pool does;
  // the document manager leaves every output to the one that made it.
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete_keeping_pool(left, left->pool);
    if (!failed(ended) && !r.side.stand_in) ended = st::bad_item;
  }
  if (failed(s)) return s;
  return failed(termed) ? termed : ended;
}

// The output has left the manager already: it goes here, whatever follows,
// once the path of its stored table is known. The document manager's caller
// keeps its output.
Status drop_output(Road& r, Object* output, const OutputInterface& out, const AttributeItem& given) {
  auto* node = static_cast<OutputPathNode*>(out.path_node);
  const Status rendered = node ? graph_stored_path(r.call.pool, node, &r.stored_path) : st::bad_item;
  // Its level ends as it would with the object, so that the graph document
  // closes the output's directory before the road stores beside it.
  if (r.side.stand_in) {
    output_end_level(output);
    return rendered;
  }
  const Status dropped = send(output, sel::delete_, item_ptr(given.id, output->pool));
  return failed(rendered) ? rendered : dropped;
}

Status run(Road& r, Object* output, const OutputInterface& out, int32_t count, AttributeItem* items) {
  if (Status s = drop_output(r, output, out, items[0]); failed(s)) return s;
  if (!yol_graph_document_open(r.side.session)) return st::bad_item;
  AttributeItem manager = item_obj_out(attr::document_manager);
  // The directory comes as the path text of the document's current
  // directory: anything else is no directory this road can store under.
  AttributeItem directory = item_of(attr::document_directory, ty::text);
  Object* graph_document = r.side.session->static_graph->destination;
  send(graph_document, sel::get_attrs, manager);
  if (Status s = send(graph_document, sel::get_attrs, directory); failed(s)) return s;
  graph_hold_document(r.call, manager.v.obj);
  if (!graph_document_of(r.call) || directory.type != ty::text) return st::bad_item;
  r.document_directory.assign(directory.text_view());
  if (Status s = template_top_level(r); failed(s)) return s;
  if (Status s = template_collection(r, attr::dynamic_variables, &r.variables); failed(s)) return s;
  if (Status s = template_collection(r, attr::graph_expressions, &r.expressions); failed(s)) return s;
  if (r.expressions) {
    const AttributeItem placement = item_ptr(attr::pool, r.call.pool);
    if (Status s = host_new_inst("Yol", "Exp_op", &r.expression_op, &placement); failed(s)) return s;
  }
  if (Status s = graph_open_source(r.call, r.stored_path, &r.call.sources); failed(s)) return s;
  if (Status s = take_scalars(r); failed(s)) return s;
  if (Status s = store_graph_columns(r); failed(s)) return s;
  if (r.variables || r.expression_op) {
    if (Status s = compute_levels(r); failed(s)) return s;
  }
  return add_graph_output(r, count, items);
}

void release(Road& r) {
  graph_close_sources(r.call, &r.call.sources);
  graph_let_go_document(r.call);
  for (Object* o : {r.call.terms, r.variables, r.expressions, r.expression_op, r.call.scalar_table})
    if (o) host_delete(o);
  if (Object* data = r.call.data_alive.object) {
    obj_ref_unlink(&r.call.data_alive);
    host_delete_keeping_pool(data, r.call.pool);
  }
  if (r.call.unique_names) yoluniq(r.call.strings, r.call.pool, &r.call.unique_names, nullptr, 0, 0, 0);
  xmpoold(r.call.pool);
}
}  // namespace

Status yol_graph_road_for(const GraphRoadSide& side, Object* output, const OutputInterface& out, int32_t count,
                          AttributeItem* items) {
  YOL_ASSERT(count > 0 && items[0].v.obj == output);
  Road r;
  r.manager = side.manager;
  r.side = side;
  r.templ = out.graph_template;
  r.template_name = out.graph_template_name;
  r.name = out.name;
  r.label = out.label;
  r.call.manager = side.manager;
  r.call.data_class = side.data_class;
  r.call.strings = out.string_manager ? out.string_manager : side.string_manager;
  r.call.pool = wmrpc(1024, 1024, 0, side.pool_owner);
  if (!r.call.pool) {
    if (!side.stand_in) send(output, sel::delete_, item_ptr(items[0].id, output->pool));
    return st::out_of_memory;
  }
  r.call.nobs_key = yolstxt(r.call.strings, kNobs, static_cast<int32_t>(sizeof kNobs - 1));
  r.level_key = yolstxt(r.call.strings, kLevel, static_cast<int32_t>(sizeof kLevel - 1));
  Status s = r.call.nobs_key && r.level_key ? run(r, output, out, count, items) : st::out_of_memory;
  release(r);
  return s;
}

Status yol_graph_road(Object* self, ManagerData* d, Object* output, const OutputInterface& out, int32_t count,
                      AttributeItem* items) {
  const GraphRoadSide side{self, d->base.session, d->output_class, nullptr, d->string_manager,
                           d->task_pool ? d->task_pool->owner : nullptr, false};
  return yol_graph_road_for(side, output, out, count, items);
}

Status yolgrdr(Object* manager, SessionControlBlock* session, Object* output, const OutputInterface* out,
               int32_t count, AttributeItem* items) {
  if (!manager || !output || !out || count < 1 || items[0].type != ty::object || items[0].v.obj != output)
    return st::bad_item;
  GraphRoadSide side{manager, session, nullptr, nullptr, nullptr, nullptr, true};
  if (Status s = host_find_class("yol", "output", &side.output_class); failed(s)) return s;
  if (Status s = host_find_class("yol", "data", &side.data_class); failed(s)) return s;
  AttributeItem strings = item_obj_out(attr::string_manager);
  if (failed(send(manager, sel::get_attrs, strings)) || strings.type != ty::object) strings.v.obj = nullptr;
  side.string_manager = strings.v.obj;
  if (!side.string_manager && !out->string_manager) return st::bad_item;
  return yol_graph_road_for(side, output, *out, count, items);
}
