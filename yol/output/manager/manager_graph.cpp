// The manager's add_graph (2826): a statistical graph from tables the
// procedure stored in the session's graph document. The graph template is
// restored by name and asked which variables it still needs; they are bound
// to columns of the stored tables, to the request's scalars and to the
// tables' own scalars (graph_assembly.cpp), and one output object bound to the
// template carries the graph data to every destination.
//
// Like add_output, a failure is logged once, raised as the step's condition
// and answered with 0; out of memory passes unlogged.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/classes/delete_keeping_pool.h"
#include "host/stores/itemstore_db.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/pools.h"
#include "yol/formats/numeric_texts.h"
#include "yol/include/string_services.h"
#include "yol/output/graph/graph_assembly.h"
#include "yol/output/manager/manager_data.h"

namespace {
constexpr int32_t kGraphMessages = 580;
constexpr int32_t kNoGraphData = 617;
constexpr int32_t kGraphNote = 619;
constexpr int32_t kGraphSharedPool = 0x80;
constexpr char kGraphNobs[] = "___NOBS___";
constexpr char kLabelTable[] = "___FACTOID___";

constexpr int32_t kStampRoom = 50;
constexpr char kDatetime[] = "DATETIME";

// "STG_TIMESTAMP: <now as DATETIME19.2> <what>.", when the graph document asks
// for it. The texts are written as data.
void graph_stamp(const ManagerData* d, const char* what) {
  const SessionControlBlock* b = d->base.session;
  if (!b || !b->static_graph || !b->static_graph->timestamps) return;
  char now[kStampRoom];
  std::memset(now, ' ', sizeof now);
  int32_t length = kStampRoom;
  if (failed(fmt_dbl(itemstore_now(), 19, 2, kStampRoom, kDatetime, static_cast<int32_t>(sizeof kDatetime - 1), now,
                     &length)))
    length = 0;
  const std::string line = "STG_TIMESTAMP: " + std::string(now, static_cast<size_t>(std::clamp(length, 0, kStampRoom))) +
                           " " + what + ".";
  xpslog("%s", line.c_str());
}

// The library (blanks after it removed) and member of an open data set.
void dataset_names(DsHandle dataset, std::string* library, std::string* member) {
  DataSetInfo info;
  if (!failed(xoinfo(dataset, ds_info::library, &info))) {
    *library = std::string(info.library, sizeof info.library);
    library->erase(library->find_last_not_of(' ') + 1);
  }
  if (!failed(xoinfo(dataset, ds_info::member, &info)))
    *member = std::string(info.member, static_cast<size_t>(std::clamp<int16_t>(info.member_length, 0, 32)));
}

ManagerData* graph_data_of(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

bool graph_document_is_open(const ManagerData* d) {
  const SessionControlBlock* b = d->base.session;
  return b && (b->options & sessopt::static_graph) && b->static_graph && b->static_graph->destination;
}

// What the request gave, and the items it passes on to the graph output.
struct GraphRequest {
  AttributeItem* name = nullptr;
  AttributeItem* templ = nullptr;
  Pool* pool = nullptr;
  Object* strings = nullptr;
  std::vector<AttributeItem*> scalars;  // 311 and 287 items in request order
  AttributeItem* sources = nullptr;     // 2829
  AttributeItem* path_out = nullptr;    // 3754
  AttributeItem* join = nullptr;        // 2978
  AttributeItem* table_path = nullptr;  // 3753
  std::vector<AttributeItem> table_items;  // 2979 and 2980 as name and label
  std::string library, member;             // a data set to look columns up in
  DsHandle dataset = 0;                    // or an open one, whose names are taken
  std::vector<AttributeItem> forwarded;
};

void collect_graph_scalars(Items in, int32_t from, std::vector<AttributeItem*>* out) {
  for (int32_t i = from; i < in.size(); ++i)
    if (in[i].id == attr::scalar_name || in[i].id == attr::scalar_value) out->push_back(&in[i]);
}

GraphRequest read_graph_request(Items in) {
  GraphRequest r;
  for (AttributeItem& it : in) {
    switch (it.id) {
      case attr::name: r.name = &it, r.forwarded.push_back(it); break;
      case attr::template_name: r.templ = &it; break;
      case attr::pool: {
        auto* p = static_cast<Pool*>(it.v.ptr);
        if (p && !(p->flags & kGraphSharedPool)) r.pool = p;
        break;
      }
      case attr::string_manager: r.strings = it.v.obj; break;
      case attr::scalar_name:
      case attr::scalar_value: r.scalars.push_back(&it); break;
      case kContinueList:
        if (it.type == ty::list) collect_graph_scalars(Items(it.v.counted.len, it.p.items), 0, &r.scalars);
        break;
      case attr::graph_sources: r.sources = &it; break;
      case attr::document_path_out: r.path_out = &it; break;
      case attr::join_tables: r.join = &it; break;
      case attr::library: r.library = std::string(it.text_view()); break;
      case attr::member: r.member = std::string(it.text_view()); break;
      case attr::dataset_handle: r.dataset = static_cast<DsHandle>(it.v.i64); break;
      case attr::table_path_out: r.table_path = &it; break;
      case attr::join_name:
      case attr::join_label:
        r.table_items.push_back(it);
        r.table_items.back().id = it.id == attr::join_name ? attr::name : attr::label;
        break;
      default: r.forwarded.push_back(it); break;
    }
  }
  return r;
}

// The request's scalar pairs in a collection of their own; a 311 without its
// 287 is refused.
Status make_graph_scalars(Object* self, GraphCall& call, const GraphRequest& r, ClassRecord* context) {
  if (r.scalars.empty()) return 0;
  const AttributeItem placement = item_ptr(attr::pool, call.pool);
  const AttributeItem flags = item_i32(attr::collection_flags, 0);
  Status s = host_new_inst("Collection", "AssociativeArray", &call.scalar_table, &placement, 1, &flags);
  if (failed(s)) return s;
  for (size_t i = 0; i < r.scalars.size(); ++i) {
    if (r.scalars[i]->id != attr::scalar_name) continue;
    if (i + 1 >= r.scalars.size() || r.scalars[i + 1]->id != attr::scalar_value) {
      xobmksb(context, sel::add_graph);
      return manstatus::too_few_items;
    }
    const AttributeItem& value = *r.scalars[i + 1];
    if (value.type == ty::handle && !value.v.ptr) continue;  // an empty handle says nothing
    AttributeItem pair[] = {*r.scalars[i], value};
    pair[0].type = ty::handle;
    if (s = send(call.scalar_table, sel::add, std::span<AttributeItem>(pair)); failed(s)) return s;
  }
  (void)self;
  return 0;
}

Status restore_graph_template(ManagerData* d, GraphCall& call, const AttributeItem& name, Object** templ) {
  SessionControlBlock* b = d->base.session;
  if (!b || !b->path_manager) return 0;
  AttributeItem restore[] = {name, item_obj(0, call.strings), item_obj(0, d->attribute_set), item_obj_out(0)};
  restore[0].id = 0;
  Status s = send(b->path_manager, sel::restore, std::span<AttributeItem>(restore));
  *templ = restore[3].type == ty::object ? restore[3].v.obj : nullptr;
  return s;
}

std::string graph_template_text(const GraphCall& call, const AttributeItem& it) {
  if (it.type == ty::handle) return yolgstr_copy(call.strings, static_cast<StringHandle>(it.v.ptr));
  return std::string(it.text_view());
}

Status open_graph_sources(GraphCall& call, const AttributeItem* sources) {
  if (!sources || !sources->p.ptr) return 0;
  const auto* paths = static_cast<StringHandle const*>(sources->p.ptr);
  call.sources.reserve(sources->v.counted.len);
  for (uint16_t i = 0; i < sources->v.counted.len; ++i) {
    const std::string path = yolgstr_copy(call.strings, paths[i]);
    if (Status s = graph_open_source(call, path, &call.sources); failed(s)) return s;
  }
  return 0;
}

void drop_graph_output(Object* output) {
  host_delete_keeping_pool(output, output->pool);
}

// An output the manager could not end stays alive in the call's pool: it
// goes before the pool does.
void end_graph_output(Object* self, Object* output, std::vector<AttributeItem>& end) {
  ObjectRef alive{};
  obj_ref_link(&alive, output);
  end[0] = item_obj(end[0].id, output);
  send(self, sel::end_output, std::span<AttributeItem>(end));
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    drop_graph_output(left);
  }
}

// Adds the graph output, puts its rows and ends it; a failing put ends it at once.
Status deliver_graph(Object* self, GraphCall& call, GraphRequest& r) {
  std::vector<AttributeItem> add = {item_obj_out(0), item_obj(attr::data_object, call.graph_data), *r.templ,
                                    item_ptr(attr::pool, call.pool), item_obj(attr::string_manager, call.strings)};
  add[2].id = attr::template_name;
  add.insert(add.end(), r.forwarded.begin(), r.forwarded.end());
  Status s = send(self, sel::add_output, std::span<AttributeItem>(add));
  Object* output = add[0].type == ty::object ? add[0].v.obj : nullptr;
  if (failed(s) && output) drop_graph_output(output);  // made before the failure: not left in the pool
  if (failed(s) || !output) return failed(s) ? s : st::bad_item;
  s = graph_put_rows(call);
  const Status termed = send(call.graph_data, sel::term);
  std::vector<AttributeItem> end = {item_obj(failed(s) ? attr::keep_pool : 0, output)};
  if (r.path_out && !failed(s)) end.push_back(item_of(attr::document_path_out, ty::handle));
  end_graph_output(self, output, end);
  if (failed(s)) return s;
  if (r.path_out) *r.path_out = end[1];
  return termed;
}

// Steps after the gate; `call` is released by the caller whatever happens.
Status build_graph(Object* self, ManagerData* d, ClassRecord* context, GraphCall& call, GraphRequest& r) {
  if (Status s = make_graph_scalars(self, call, r, context); failed(s)) return s;
  if (r.join && r.join->p.ptr && r.join->v.counted.len > 0) {
    if (Status s = graph_join_tables(call, *r.join, *r.name, r.table_items, r.table_path); failed(s)) return s;
  }
  Object* templ = nullptr;
  if (Status s = restore_graph_template(d, call, *r.templ, &templ); failed(s) || !templ) return s;
  if (Status s = graph_make_data(call, *r.name, &call.graph_data); failed(s)) return s;
  obj_ref_link(&call.data_alive, call.graph_data);
  AttributeItem terms = item_obj_out(attr::unresolved_terms);
  if (Status s = send(templ, sel::get_unresolved_terms, terms); failed(s)) return s;
  call.terms = terms.v.obj;
  if (!call.terms) return st::bad_item;
  const auto joined = static_cast<std::ptrdiff_t>(call.sources.size());
  if (Status s = open_graph_sources(call, r.sources); failed(s)) return s;
  std::rotate(call.sources.begin(), call.sources.begin() + joined, call.sources.end());  // the joined table comes last
  if (call.rows > 0) {
    if (Status s = graph_resolve_terms(call); failed(s)) return s;
  }
  if (call.rows == 0 || call.bindings.empty()) {
    xpmlog(kGraphMessages, kNoGraphData, {graph_template_text(call, *r.templ)});
    return 0;
  }
  AttributeItem nobs = item_of(attr::scalar_name, ty::handle);
  nobs.v.ptr = call.nobs_key;
  Status s = send(call.graph_data, sel::scalar_set, nobs,
                  item_double(attr::scalar_value, static_cast<double>(call.rows)));
  if (failed(s)) return s;
  return deliver_graph(self, call, r);
}

void release_graph_call(GraphCall& call, bool own_pool) {
  graph_close_sources(call, &call.sources);
  graph_let_go_document(call);
  graph_close_dataset(call);
  if (call.terms) host_delete(call.terms);
  if (call.scalar_table) host_delete(call.scalar_table);
  // The graph data goes before its pool, so that readers it still holds let go.
  if (Object* data = call.data_alive.object) {
    obj_ref_unlink(&call.data_alive);
    host_delete_keeping_pool(data, call.pool);
  }
  if (call.unique_names) yoluniq(call.strings, call.pool, &call.unique_names, nullptr, 0, 0, 0);
  if (own_pool) xmpoold(call.pool);
}
}  // namespace

YOL_METHOD(manager_add_graph) {
  ManagerData* d = graph_data_of(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  if (!graph_document_is_open(d)) return 0;
  if (count < 1) {
    xobmksb(context, selector);
    return manstatus::too_few_items;
  }
  TraceGuard trace(self, context, selector);
  if (d->procedure_state <= 0) {
    if (s = manager_init(self, d); failed(s)) return manager_answer(s);
  }
  if (s = manager_flush(self, d); failed(s)) return manager_answer(s);
  if (!d->graph_noted) {
    xpmlog(kGraphMessages, kGraphNote);
    d->graph_noted = 1;
  }
  GraphRequest r = read_graph_request(Items(count, items));
  if (!r.name || !r.templ) return 0;
  graph_stamp(d, "Start YOL");
  GraphCall call;
  call.manager = self;
  call.strings = r.strings ? r.strings : d->string_manager;
  call.library = r.library;
  call.member = r.member;
  if (r.dataset) dataset_names(r.dataset, &call.library, &call.member);
  call.pool = r.pool ? r.pool : wmrpc(1024, 1024, 0, d->task_pool ? d->task_pool->owner : nullptr);
  if (!call.pool) return st::out_of_memory;
  AttributeItem manager = item_of(attr::document_manager, ty::object);
  send(d->base.session->static_graph->destination, sel::get_attrs, manager);
  graph_hold_document(call, manager.v.obj);
  call.nobs_key = yolstxt(call.strings, kGraphNobs, static_cast<int32_t>(sizeof kGraphNobs - 1));
  call.label_table_key = yolstxt(call.strings, kLabelTable, static_cast<int32_t>(sizeof kLabelTable - 1));
  if (!graph_document_of(call)) s = st::bad_item;
  else if (!call.nobs_key) s = st::out_of_memory;
  else s = build_graph(self, d, context, call, r);
  release_graph_call(call, !r.pool);
  graph_stamp(d, "End YOL");
  if (status_is(s, manstatus::too_few_items)) return s;
  return manager_answer(s);
}
