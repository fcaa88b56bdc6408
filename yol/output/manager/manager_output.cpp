// The manager's add_output (422) and end_output (428): one output object from
// the procedure's announcement to every admitting destination, and its end.
// Both answer a failure with 0 after logging it and raising the step's
// condition; the tests read the log and the conditions.
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/graph/graph_road.h"
#include "yol/core/graphics_switch.h"
#include "yol/output/manager/manager_data.h"
#include "yol/output/objects/output_object.h"
#include "yol/output/server/path_matching.h"
#include "yol/output/server/server_data.h"

namespace {
// Bits of the 64-bit value from the counting broadcast that trace_line looks at. A value of 0x22
// leaves 0x2 and is reported; 0x21 leaves 0 and is reported only when the trace mask has the
// excluded bit.
constexpr int64_t kTraceKinds = 0xEFA05E;
constexpr char kInternalDocument[] = "INTERNAL_DOCUMENT";

ManagerData* data(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

// What the procedure gave with add_output, besides the items passed on.
struct Request {
  // Null leaves the choice to make_output: a new pool for output without a path or under a group,
  // else the manager's pool.
  Pool* pool = nullptr;
  // Points into the caller's items, so it is valid only during the request.
  AttributeItem* templ = nullptr;
  bool has_no_path = false;
  // Non-zero puts the output under the current parent level instead of the procedure's node, and
  // keeps it from becoming the note holder.
  int32_t under_group = 0;
  int32_t route = 0;
  bool end_batches = true;  // a new output ends an open listing unless asked not to
};

// Reading starts at item 2 because item 0 is the answer slot. Nothing is taken out of the items:
// make_output and the broadcast still pass on the whole list. If an id occurs twice, the last one
// wins.
Request read_request(Items in) {
  Request r;
  for (int32_t i = 2; i < in.size(); ++i) {
    AttributeItem& it = in[i];
    if (it.id == attr::pool) r.pool = static_cast<Pool*>(it.v.ptr);
    else if (it.id == attr::template_name) r.templ = &it;
    else if (it.id == attr::no_path) r.has_no_path = true;
    else if (it.id == attr::under_group) r.under_group = item_int(it);
    else if (it.id == attr::route) r.route = item_int(it);
    else if (it.id == attr::end_batch_first) r.end_batches = item_int(it) != 0;
  }
  return r;
}

// Warms the attribute set with the template, so that the output object finds
// it there; answers the template. A template that cannot be found is no
// error here.
Object* restore_template(ManagerData* d, const Request& r) {
  SessionControlBlock* b = d->base.session;
  if (!r.templ) return nullptr;
  if (r.templ->type == ty::object) return r.templ->v.obj;
  if (!b || !b->path_manager) return nullptr;
  // A copy, because the id is cleared for the positional restore request while the caller's item
  // must keep its own id for the output object and the broadcast.
  AttributeItem name = *r.templ;
  name.id = 0;
  if (name.type == ty::handle && !name.v.ptr) return nullptr;
  // Item 3 receives the restored template. The pool is the attribute set's own when there is a
  // set, else the manager's.
  AttributeItem restore[] = {name, item_obj(0, d->string_manager), item_obj(0, d->attribute_set), item_obj_out(0),
                             item_ptr(attr::pool, d->attribute_set ? d->attribute_set->pool : d->manager_pool)};
  if (failed(send(b->path_manager, sel::restore, std::span<AttributeItem>(restore)))) return nullptr;
  return restore[3].type == ty::object ? restore[3].v.obj : nullptr;
}

// A statistical graph template needs the graph document: the manager opens
// it for the output and closes it again when the output ends.
void open_graph_document(ManagerData* d, Object* templ) {
  SessionControlBlock* b = d->base.session;
  // A document that is already open is left alone and the flag stays unset, so
  // close_graph_document closes only what was opened here.
  if (!templ || !b || yol_graph_document_open(b) || !yol_is_statgraph(templ)) return;
  yolgrph(b, grswitch::on, sessopt::static_graph);
  d->graph_document = 1;
}

// Clearing the flag makes a second call harmless, so manager_end_output can call this after every
// end, failed or not.
void close_graph_document(ManagerData* d) {
  if (d->graph_document != 1) return;
  yolgrph(d->base.session, grswitch::off, sessopt::static_graph);
  d->graph_document = 0;
}

Status restrict_to_internal(ManagerData* d) {
  Object* server = manager_server(d);
  return server ? send(server, sel::dest, item_text(attr::query_name, kInternalDocument)) : 0;
}

// `dest` without items removes the restriction; without a server there was none to remove.
Status lift_restriction(ManagerData* d) {
  Object* server = manager_server(d);
  return server ? send(server, sel::dest) : 0;
}

// A template of the output must name its view and itself.
Status check_template(ManagerData* d, const OutputInterface& out) {
  // Only the two statuses count here; the values read are dropped. An output that lacks a template
  // or a template name passes unchecked.
  if (!out.templ || !out.template_name) return 0;
  AttributeItem view = item_of(attr::view_class, ty::text);
  AttributeItem name = item_of(attr::name, ty::handle);
  Status s = send(out.templ, sel::get_attrs, view);
  if (!failed(s)) s = send(out.templ, sel::get_attrs, name);
  if (!failed(s)) return 0;
  // The caller returns at once on a failure and never reaches its own lift, so a routed output has
  // its restriction lifted here.
  if (out.route > 0) {
    if (Status lifted = lift_restriction(d); failed(lifted)) return lifted;
  }
  wrmksub({yolgstr_copy(d->string_manager, out.template_name), yolgstr_copy(d->string_manager, out.name)});
  return manstatus::no_view;
}


// Writes the trace line for an output, if output tracing is on. Output without a path or routed to
// the internal document gets none. The broadcast with selector 0 fills the two counted items; the
// second holds the bits tested below.
Status trace_line(ManagerData* d, Object* output, const OutputInterface& out) {
  const uint32_t mask = d->base.trace ? *d->base.trace : 0;
  if (!(mask & trace::output) || out.no_path || out.route > 0) return 0;
  AttributeItem counted[] = {item_i32(0, 0), item_i64(0, 0)};
  Status s = yolsm(manager_server(d), 0, 2, counted, static_cast<OutputPathNode*>(out.path_node));
  if (failed(s)) return s;
  const int64_t kinds = counted[1].v.i64 & kTraceKinds;
  // The cast to 32 bits loses nothing, since the mask has no bit above the low 24. A failing
  // `info` does not stop the output.
  if (kinds != 0 || (mask & trace::excluded)) send(output, sel::info, item_flag(0, static_cast<int32_t>(kinds)));
  return 0;
}

// Makes the output object through the output class. The caller's items travel whole as the
// continuation list, behind the manager's own eight.
Status make_output(ManagerData* d, const Request& r, int32_t count, AttributeItem* items,
                   Object** output) {
  *output = nullptr;
  Pool* pool = r.pool;
  bool own_pool = false;
  if (!pool && (r.has_no_path || r.under_group)) {
    pool = wmrpc(1024, 1024, 128, d->task_pool ? d->task_pool->owner : nullptr);
    if (!pool) return st::out_of_memory;
    own_pool = true;
  }
  if (!pool) pool = d->manager_pool;
  OutputPathNode* parent = r.under_group ? d->current_parent : d->procedure_node;
  AttributeItem make[] = {item_obj_out(attr::result_object),
                          item_ptr(attr::pool, pool),
                          item_i64(attr::connection_number, d->connection),
                          item_obj(attr::string_manager, d->string_manager),
                          item_obj(attr::directory_object, d->directory),
                          item_obj(attr::attribute_set_object, d->attribute_set),
                          item_ptr(attr::parent_node, parent),
                          item_i32(attr::under_group, r.under_group),
                          item_list(attr::continuation, items, static_cast<uint16_t>(count))};
  Status s = call_fixed(d->output_class->class_object, d->output_class, sel::new_, 9, make);
  // No output exists to take the new pool over, so it must be deleted here; a pool from the caller
  // or the manager is left alone.
  if (failed(s)) {
    if (own_pool) xmpoold(pool);
    return s;
  }
  *output = make[0].v.obj;
  // Records on the output that the pool was made for it alone.
  output_data(*output)->own_pool = own_pool ? 1 : 0;
  return 0;
}

// Takes one output from request to broadcast. The step must have started before make_output runs,
// because manager_init creates the directory and the procedure node the output is placed under,
// and sets the procedure name used for counting selections.
Status add(Object* self, ManagerData* d, int32_t count, AttributeItem* items, Object** made) {
  const Request r = read_request(Items(count, items));
  Status s = 0;
  if (r.end_batches) {
    if (s = manager_end_open_batches(self, d); failed(s)) return s;
  }
  open_graph_document(d, restore_template(d, r));
  if (d->procedure_state < 1) {
    if (s = manager_init(self, d); failed(s)) return s;
  }
  // Changed titles and a waiting page break must reach the destinations ahead of the output.
  if (manager_server(d)) {
    if (s = manager_flush(self, d); failed(s)) return s;
  }
  Object* output = nullptr;
  if (s = make_output(d, r, count, items, &output); failed(s)) return s;
  *made = output;
  // The newest ordinary output replaces the previous note holder; its end is what releases the
  // held notes.
  if (!r.has_no_path && !r.under_group) {
    obj_ref_unlink(&d->note_holder);
    obj_ref_link(&d->note_holder, output);
  }
  // Undone in end() with the same aspect. Until then the output is told when the manager goes
  // away.
  if (s = send(self, sel::add_dependent, item_obj(0, output), item_i32(attr::aspect, kDetachAspect)); failed(s))
    return s;
  bool restricted = false;
  // The restriction must stand before the output object is told to add itself, since that may
  // already send to destinations.
  if (r.route >= 1) {
    if (s = restrict_to_internal(d); failed(s)) return s;
    restricted = true;
  }
  OutputInterface out{};
  s = send(output, sel::add_output, item_ptr(0, &out), item_obj(0, self));
  if (failed(s)) {
    // The output restricts the broadcast itself when it keeps a graph template aside.
    if (restricted || output_data(output)->route > 0) lift_restriction(d);
    return s;
  }
  if (s = check_template(d, out); failed(s)) return s;
  count_selections(d, static_cast<OutputPathNode*>(out.path_node), &d->procedure);
  if (s = trace_line(d, output, out); failed(s)) return s;
  // Points at a local, so it is valid only for this broadcast; manager_add_output overwrites item
  // 0 with the output object afterwards.
  items[0] = item_ptr(0, &out);
  s = yolsm(manager_server(d), sel::add_output, count, items, static_cast<OutputPathNode*>(out.path_node));
  // Lifted whether or not the broadcast succeeded; a broadcast failure takes precedence in the
  // answer. The test uses the output's route, which it may have set itself, not the request's.
  Status lifted = out.route > 0 ? lift_restriction(d) : 0;
  if (!failed(s) && !failed(lifted)) d->output_added = 1;
  return failed(s) ? s : lifted;
}

// Sends the output's end to the destinations that got it. A failing broadcast
// is logged and does not stop the end.
Status refresh_and_broadcast(ManagerData* d, Object* output, int32_t count, AttributeItem* items, int32_t* route,
                             OutputInterface& out) {
  AttributeItem routing = item_of(attr::route, ty::i32);
  Status s = send(output, sel::get_attrs, routing);
  if (failed(s)) return s;
  *route = routing.v.i32;
  // The route is already stored for the caller, so manager_end_output lifts the restriction even
  // if a step below fails.
  if (*route > 0) {
    if (s = restrict_to_internal(d); failed(s)) return s;
  }
  if (s = send(output, sel::end_output, item_ptr(0, &out)); failed(s)) return s;
  s = send(output, sel::changed, item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
           item_ptr(attr::output_interface, &out));
  if (failed(s)) return s;
  // Item 0 is lent to the broadcast and then put back, because the caller still uses its id and
  // hands the items to the graph road.
  const AttributeItem kept = items[0];
  items[0] = item_ptr(0, &out);
  Status b = yolsm(manager_server(d), sel::end_output, count, items, static_cast<OutputPathNode*>(out.path_node));
  if (failed(b)) xprrlog(0, b);
  items[0] = kept;
  return 0;
}

Status send_held_notes(Object* self, ManagerData* d) {
  obj_ref_unlink(&d->note_holder);
  Status s = 0;
  int16_t i = 0;
  for (; i < d->held_note_count && !failed(s); ++i)
    s = send(self, sel::note, item_obj(attr::note_object, d->held_notes[i]));
  // Notes not sent (a failure) stay for the manager to delete with its pool.
  if (!failed(s)) d->held_note_count = 0;
  return s;
}

// Ends the output in order: late notes, the broadcast, the unregistering, then the held notes. A
// failure returns early, so the output may still be registered.
Status end(Object* self, ManagerData* d, Object* output, int32_t count, AttributeItem* items, int32_t* route,
           OutputInterface& out) {
  Status s = 0;
  // With only item 0, the output itself, there is nothing to add.
  if (count >= 2) {
    if (s = send(output, sel::add_note, std::span<AttributeItem>(items, static_cast<size_t>(count))); failed(s))
      return s;
    for (AttributeItem& it : Items(count, items)) {
      if (it.id != attr::document_path_out) continue;
      AttributeItem path = item_of(attr::document_path, ty::handle);
      if (s = send(output, sel::get_attrs, path); failed(s)) return s;
      // The caller's item becomes the answer in place: its type is reset to a handle and it takes
      // the output's document path.
      it = item_of(attr::document_path_out, ty::handle);
      it.v.ptr = path.v.ptr;
    }
  }
  if (manager_server(d)) {
    if (s = refresh_and_broadcast(d, output, count, items, route, out); failed(s)) return s;
  }
  if (s = send(self, sel::remove_dependent, item_obj(0, output), item_i32(attr::aspect, kDetachAspect)); failed(s))
    return s;
  // Ending any other output leaves the held notes waiting.
  if (d->note_holder.object == output) s = send_held_notes(self, d);
  return s;
}
}  // namespace

void count_selections(ManagerData* d, OutputPathNode* node, const ProcedureName* procedure) {
  yolcsel(manager_server(d), node, procedure);
}

YOL_METHOD(manager_add_output) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  if (count < 1) return st::bad_item;
  // Cleared before any check, so the caller finds a null object if the request fails before an
  // output is made.
  items[0] = item_obj(0, nullptr);
  if (count < 2) {
    xobmksb(context, selector);
    return manstatus::too_few_items;
  }
  Object* output = nullptr;
  s = add(self, d, count, items, &output);
  // An output that was made is answered even when a later step failed, so the caller can still end
  // it.
  items[0] = item_obj(0, output);
  return manager_answer(s);
}

YOL_METHOD(manager_end_output) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Object* output = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  // Happens when the add made no output; there is then nothing to end.
  if (!output) return 0;
  int32_t route = 0;
  OutputInterface out{};
  s = end(self, d, output, count, items, &route, out);
  // After a failure the object stays alive and registered: the manager's end releases it.
  if (!failed(s)) {
    // The graph road deletes the output itself, once its stored table is
    // found. The graph it adds is for every destination: the restriction to
    // the internal document ends first.
    if (route > 0 && out.graph_template) {
      s = lift_restriction(d);
      if (!failed(s)) s = yol_graph_road(self, d, output, out, count, items);
    } else {
      s = send(output, sel::delete_, item_ptr(items[0].id, output->pool));
    }
  }
  // Reached after a failure too, so neither the graph document nor the restriction outlasts the
  // output.
  close_graph_document(d);
  if (route > 0) lift_restriction(d);
  return manager_answer(s);
}

// Sent under the aspect with which add() registers outputs, so those not yet ended hear of it.
// manager_proxy calls it when a forwarding manager goes away.
void manager_notify_gone(Object* self) {
  send(self, sel::changed, item_i32(0, kManagerGone), item_i32(attr::aspect, kDetachAspect),
       item_i32(attr::notify_value, -1), item_obj(0, self));
}
