// YOL.DOC_MANAGER while stored output is replayed: it stands in for the
// output manager of the task that replays. `init` connects it to the server
// and starts the step at every open destination, `group` and `end_group` keep
// its own group levels (stored directories reappear as nested levels of the
// output path), `replay` sends one restored output object through add_output,
// the object's own replay and end_output, `title` broadcasts titles and notes,
// `term` ends the step and disconnects. Without a server the events do nothing.
#include <cstring>
#include <string>

#include "destinations/document/manager/manager_internal.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "yol/include/control_blocks.h"
#include "yol/include/output_interface.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kNotConnected = st::make(0x80000000u);
constexpr Status kNoGroup = st::make(0x8012200Eu);
constexpr uint32_t kReplaying = 0x8000000;  // the session's "document replay in progress" bit
constexpr int32_t kListenerAspect = -666;
constexpr int32_t kGroupNameMax = 31;
constexpr uint16_t kObjectArray = 26;
constexpr char kApplication[] = "Application";
constexpr char kNotes[] = "NOTES";
constexpr char kInternalDocument[] = "INTERNAL_DOCUMENT";

Object* server_of(const ManagerData* d) { return d->yol.session ? d->yol.session->server.object : nullptr; }

void set_replaying(ManagerData* d, bool on) {
  if (!d->yol.options) return;
  if (on) *d->yol.options |= kReplaying;
  else *d->yol.options &= ~kReplaying;
}

// A name or label item as text: a string handle of the manager's string
// manager (which the session's documents share), or a counted text.
std::string text_of(const ManagerData* d, const AttributeItem* it) {
  if (!it) return {};
  if (it->type != ty::handle) return it->type == ty::text ? std::string(it->text_view()) : std::string();
  const char* text = nullptr;
  int32_t length = 0;
  if (!it->v.ptr || failed(yolv::yolgstr(d->string_manager, static_cast<StringHandle>(it->v.ptr), &text, &length)) ||
      !text)
    return {};
  return std::string(text, size_t(length));
}

// The directory object that holds the group levels, made on first use.
Status directory_of(ManagerData* d, Object** out) {
  *out = d->directory.object;
  if (*out) return 0;
  const AttributeItem placement = item_ptr(attr::pool, d->pool);
  const AttributeItem with[] = {item_obj(attr::string_manager, d->string_manager),
                                item_ptr(attr::level_slot, &d->innermost)};
  Object* made = nullptr;
  Status s = host_new_inst("yol", "directory", &made, &placement, 2, with);
  if (failed(s)) return s;
  obj_ref_link(&d->directory, made);
  *out = made;
  return 0;
}

// Forgets the group levels; the directory closes those still open.
void drop_levels(ManagerData* d) {
  while (d->directory.object && d->group_depth > 0) {
    --d->group_depth;
    send(d->directory.object, sel::delete_);
  }
  if (Object* left = d->directory.object) {
    obj_ref_unlink(&d->directory);
    if (d->innermost) send(left, sel::delete_);  // closes what an output left
  }
  d->group_depth = 0;
  d->innermost = nullptr;
  d->by_level = nullptr;
}

std::string application_name(ManagerData* d) {
  char buffer[kGroupNameMax + 1];
  int32_t length = 0;
  if (failed(xalpnam(d->context, buffer, kGroupNameMax + 1, &length)) || length <= 0) return kApplication;
  return std::string(buffer, size_t(length));
}

Status start_step(Object* self, ManagerData* d, const AttributeItem* destinations, TaskContext* task) {
  Object* server = server_of(d);
  if (server && d->connection == 0) {
    AttributeItem id = item_of(0, ty::i64);
    Status s = send(server, sel::connect, item_obj(0, self), id, item_of(0, ty::pointer), item_of(0, ty::pointer));
    if (failed(s)) return s;
    d->connection = id.v.i64;
  }
  if (d->connection == 0) return kNotConnected;
  if (destinations && destinations->v.counted.len > 0) {
    Status s = send(self, sel::dest, std::span<AttributeItem>(destinations->p.items, destinations->v.counted.len));
    if (failed(s)) return s;
  }
  const std::string name = application_name(d);
  AttributeItem start[] = {item_text(attr::name, name), item_ptr(attr::task_context, task),
                           item_i64(attr::connection_number, d->connection)};
  return yolv::yolsm(server, -sel::init, 3, start, nullptr);
}

// The output's interface block, asked of it with `selector` (422 or 428).
Status fill_block(Object* self, Object* output, int32_t selector, OutputInterface* out) {
  return selector == sel::add_output ? send(output, selector, item_ptr(0, out), item_obj(0, self))
                                     : send(output, selector, item_ptr(0, out));
}

Status broadcast_with_block(ManagerData* d, int32_t selector, int32_t count, AttributeItem* items,
                            OutputInterface* out) {
  const AttributeItem kept = items[0];
  items[0] = item_ptr(0, out);
  Status s = yolv::yolsm(server_of(d), selector, count, items, static_cast<OutputPathNode*>(out->path_node));
  items[0] = kept;
  return s;
}

// While an output waits for its statistical graph, the broadcasts reach the
// internal document only.
Status restrict_to_internal(ManagerData* d) {
  Object* server = server_of(d);
  return server ? send(server, sel::dest, item_text(attr::query_name, kInternalDocument)) : 0;
}

Status lift_restriction(ManagerData* d) {
  Object* server = server_of(d);
  return server ? send(server, sel::dest) : 0;
}

// Whether the output keeps its statistical graph template aside (its
// broadcasts go to the internal document until the graph is derived).
bool output_routed(Object* output) {
  AttributeItem routing = item_of(attr::route, ty::i32);
  return !failed(send(output, sel::get_attrs, routing)) && routing.v.i32 > 0;
}

// Counted selection entries count down for what reaches the destinations
// along `path`, as they do for live output.
void count_selections(const ManagerData* d, const OutputPathNode* path) {
  if (Object* server = server_of(d)) yolv::yolcsel(server, path, &d->group_name);
}

// An output added here hangs under the open group levels and carries the
// manager's connection.
Status adopt(ManagerData* d, Object* output) {
  Object* directory = nullptr;
  Status s = directory_of(d, &directory);
  if (!failed(s)) s = send(output, sel::set_attrs, item_obj(attr::parent_node, directory));
  if (!failed(s)) s = send(output, sel::set_attrs, item_i64(attr::connection_number, d->connection));
  return s;
}

// An output object that cannot fill its block (its template cannot be
// restored, say) is logged and the call still answers 0, so that a live
// road goes on; *refused, when asked, receives that failure.
Status add_output(Object* self, ManagerData* d, Object* output, int32_t count, AttributeItem* items,
                  Status* refused = nullptr) {
  d->current_output = output;
  if (!output) return 0;
  Status s = adopt(d, output);
  if (failed(s)) return s;
  s = send(self, sel::add_dependent, item_obj(0, output), item_i32(attr::aspect, kListenerAspect));
  if (failed(s)) return s;
  OutputInterface out{};
  if (s = fill_block(self, output, sel::add_output, &out); failed(s)) {
    xprrlog(0, s);
    if (refused) *refused = s;
    // An output that kept its graph template aside restricted the broadcasts.
    if (output_routed(output)) lift_restriction(d);
    return 0;
  }
  if (!server_of(d)) return 0;
  count_selections(d, static_cast<const OutputPathNode*>(out.path_node));
  s = broadcast_with_block(d, sel::add_output, count, items, &out);
  if (failed(s)) {
    xprrlog(0, s);
    d->current_output = nullptr;
  }
  const Status lifted = out.route > 0 ? lift_restriction(d) : 0;
  return failed(s) ? s : lifted;
}

// The end reaches the destinations that got the output: the internal
// document only while its statistical graph is pending (`pending` > 0).
Status broadcast_end(Object* self, ManagerData* d, Object* output, int32_t count, AttributeItem* items,
                     OutputInterface* out, int32_t* pending) {
  AttributeItem routing = item_of(attr::route, ty::i32);
  Status s = send(output, sel::get_attrs, routing);
  if (failed(s)) return s;
  *pending = routing.v.i32;
  if (*pending > 0) {
    if (s = restrict_to_internal(d); failed(s)) return s;
  }
  s = fill_block(self, output, sel::end_output, out);
  if (!failed(s))
    s = send(output, sel::changed, item_i32(0, sel::end_output), item_i32(attr::notify_value, -1),
             item_ptr(attr::output_interface, out));
  if (failed(s)) return s;
  if (Status b = broadcast_with_block(d, sel::end_output, count, items, out); failed(b)) xprrlog(0, b);
  return 0;
}

// An output whose statistical graph is pending: the graph is derived from
// the table the internal document stored and goes to every destination, as
// the output manager's road does live. The output stays the caller's.
Status derive_graph(Object* self, ManagerData* d, Object* output, const OutputInterface& out, int32_t count,
                    AttributeItem* items) {
  if (Status s = lift_restriction(d); failed(s)) return s;
  AttributeItem one[] = {item_obj(0, output)};
  const bool whole = count > 0 && items[0].type == ty::object && items[0].v.obj == output;
  Status s = yolv::yolgrdr(self, d->yol.session, output, &out, whole ? count : 1, whole ? items : one);
  if (failed(s)) xprrlog(0, s);
  return s;
}

Status end_output(Object* self, ManagerData* d, Object* output, int32_t count, AttributeItem* items) {
  if (!output) return 0;
  int32_t pending = 0;
  OutputInterface out{};
  Status s = server_of(d) ? broadcast_end(self, d, output, count, items, &out, &pending) : 0;
  if (!failed(s)) {
    s = send(self, sel::remove_dependent, item_obj(0, output), item_i32(attr::aspect, kListenerAspect));
    if (d->current_output == output) d->current_output = nullptr;
  }
  if (!failed(s) && pending > 0 && out.graph_template) return derive_graph(self, d, output, out, count, items);
  if (pending > 0) {
    const Status lifted = lift_restriction(d);
    if (!failed(s)) s = lifted;
  }
  return s;
}

Object* object_item(int32_t count, AttributeItem* items) {
  return count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
}

// What a `group` names: its name and label, and the level's by-group kind.
struct GroupRequest {
  std::string name, label;
  int32_t by_group = 0;
  int32_t flags = 0;
};

GroupRequest read_group(const ManagerData* d, Items in) {
  GroupRequest g;
  for (const AttributeItem& it : in) {
    if (it.id == attr::name) g.name = text_of(d, &it);
    else if (it.id == attr::label) g.label = text_of(d, &it);
    else if (it.id == attr::level_kind) g.by_group = it.type == ty::flag ? item_int(it) : 1;
    else if (it.id == attr::wide_level) g.by_group = 2 * (it.type == ty::flag ? item_int(it) : 1);
  }
  if (g.name.size() > size_t(kGroupNameMax)) g.name.resize(size_t(kGroupNameMax));
  return g;
}

// A note's level: its name (NOTES when it has none) below the innermost group.
std::string note_name(const ManagerData* d, Object* note) {
  AttributeItem name = item_of(attr::name, ty::handle);
  if (!note || failed(send(note, sel::get_attrs, name)) || name.status != 0) return kNotes;
  const std::string text = text_of(d, &name);
  return text.empty() ? kNotes : text;
}

Status broadcast_note(Object* self, ManagerData* d, Items in) {
  AttributeItem& first = in[0];
  Object* const* notes = first.type == kObjectArray ? static_cast<Object* const*>(first.p.ptr) : nullptr;
  Object* note = notes && first.v.counted.len > 0 ? notes[0] : (first.type == ty::object ? first.v.obj : nullptr);
  const std::string name = note_name(d, note);
  OutputPathNode* path = d->innermost;
  Status s = yolv::yoladdp(&path, self->pool, 0, name.data(), int32_t(name.size()), 0, nullptr, 0, 0,
                           pathflag::leaf | pathflag::detached);
  if (path == d->innermost) return failed(s) ? s : st::out_of_memory;
  count_selections(d, path);
  AttributeItem one = item_of(0, kObjectArray);
  one.v.counted.len = 1;
  Object* array[1] = {note};
  one.p.ptr = array;
  AttributeItem items[] = {item_obj(0, d->string_manager),
                           one,
                           item_i32(attr::note_line, 0),
                           item_flag(attr::note_object, 1),
                           item_flag(attr::title_object, in.flag(attr::note_kind) ? 1 : 0),
                           item_ptr(attr::parent_node, path)};
  s = yolv::yolsm(server_of(d), sel::title, 6, items, path);
  pool_free(self->pool, path);
  return s;
}
}  // namespace

// init 298: {0, 17: task context}, {451, 28: destinations (may be empty)}.
YOL_METHOD(man_init) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  Items in(count, items);
  set_replaying(d, true);
  d->replaying = 1;
  drop_levels(d);
  d->current_output = nullptr;
  TaskContext* task = count > 0 && items[0].type == ty::pointer ? static_cast<TaskContext*>(items[0].v.ptr) : nullptr;
  const AttributeItem* list = in.find(attr::replay_destinations);
  return start_step(self, d, list && list->type == ty::list ? list : nullptr, task ? task : host_current_context());
}

// term 299: the step ends at the destinations, the manager disconnects, the
// worker ends; a manager nothing else uses goes.
YOL_METHOD(man_term) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  Object* server = server_of(d);
  drop_levels(d);
  Status ended = server ? send(server, sel::term, item_obj(0, self)) : 0;
  Status disconnected = 0;
  if (server && d->connection) disconnected = send(server, sel::disconnect, item_i64(0, d->connection));
  d->connection = 0;
  man_end_replay_state(self, d);
  set_replaying(d, false);
  d->replaying = 0;
  return disconnected != 0 ? disconnected : ended;
}

// group 300 (nested) and 434 (a sibling of the last by-group level).
YOL_METHOD(man_group) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  const GroupRequest g = read_group(d, Items(count, items));
  d->group_name = {};
  d->group_name.length = int16_t(g.name.size());
  std::memcpy(d->group_name.text, g.name.data(), g.name.size());
  Object* directory = nullptr;
  Status s = directory_of(d, &directory);
  if (failed(s)) return s;
  OutputPathNode* parent = d->innermost;
  // A by-group level takes the place of the last one: the directory closes it.
  const bool replaces = selector == sel::group && d->by_level && d->by_level == d->innermost;
  if (replaces) parent = yolv::yolparp(d->by_level);
  const std::string& label = g.label.empty() && !parent ? g.name : g.label;
  AttributeItem add[] = {item_text(attr::name, g.name), item_text(attr::label, label),
                         item_ptr(attr::under_level, parent), item_i32(attr::level_kind, g.by_group)};
  s = send(directory, sel::add, std::span<AttributeItem>(add));
  if (failed(s)) return s;
  if (selector == sel::group) d->by_level = d->innermost;
  if (!replaces) ++d->group_depth;
  if (AttributeItem* slot = Items(count, items).find(attr::result_object)) answer_obj(*slot, directory);
  return 0;
}

// end_group 2489: the innermost level closes.
YOL_METHOD(man_end_group) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  if (!d->directory.object || d->group_depth <= 0) return kNoGroup;
  --d->group_depth;
  if (d->by_level == d->innermost) d->by_level = nullptr;
  Status s = send(d->directory.object, sel::delete_);
  if (d->group_depth == 0) {
    obj_ref_unlink(&d->directory);
    d->innermost = nullptr;
    d->by_level = nullptr;
  }
  return s;
}

// title 292: titles (item 0 a list of title objects), or a note (358 set).
YOL_METHOD(man_title) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  if (count < 1) return st::bad_item;
  Items in(count, items);
  const bool note = count > 1 && Items(count - 1, items + 1).flag(attr::note_list);
  if (note) return broadcast_note(self, d, in);
  if (!server_of(d)) return 0;
  AttributeItem titles[] = {item_obj(0, d->string_manager), items[0], item_i32(attr::note_line, 0)};
  return yolv::yolsm(server_of(d), sel::title, 3, titles, nullptr);
}

// page 435: a page event to every destination.
YOL_METHOD(man_page) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  return server_of(d) ? yolv::yolsm(server_of(d), sel::page, count, items, nullptr) : 0;
}

// bygroup 431: a new by-group starts at every open destination.
YOL_METHOD(man_bygroup) {
  TraceGuard trace(self, context, selector);
  Object* server = server_of(manager_data(self, context));
  if (!server) return 0;
  AttributeItem manager = item_obj(attr::result_object, self);
  return yolv::yolsm(server, sel::bygroup, 1, &manager, nullptr);
}

// dest 451: the destinations that the following broadcasts reach (none: all).
YOL_METHOD(man_dest) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  Object* server = server_of(d);
  return server ? send(server, sel::dest, std::span<AttributeItem>(items, size_t(count > 0 ? count : 0))) : 0;
}

YOL_METHOD(man_add_output) {
  TraceGuard trace(self, context, selector);
  return add_output(self, manager_data(self, context), object_item(count, items), count, items);
}

YOL_METHOD(man_end_output) {
  TraceGuard trace(self, context, selector);
  return end_output(self, manager_data(self, context), object_item(count, items), count, items);
}

// replay 513: one restored output object, under the open group levels, through
// add_output, its own replay and end_output. An output that could not be
// added reached no destination: its replay fails (the reason is logged
// already), although the object's replay and end still run to leave the
// manager as it was.
YOL_METHOD(man_replay) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  Object* output = object_item(count, items);
  if (!output) return st::bad_item;
  AttributeItem one[] = {item_obj(0, output)};
  Status refused = 0;
  if (Status s = add_output(self, d, output, 1, one, &refused); failed(s)) return s;
  const Status replayed = send(output, sel::replay);
  AttributeItem end[] = {item_obj(0, output)};
  const Status ended = end_output(self, d, output, 1, end);
  if (failed(refused)) return st::reported;
  return failed(replayed) ? replayed : ended;
}

// query_list 2385: {138 name}, {296 label}, {2386 answer}: whether an output of
// that name and label would reach any open destination. Failures are logged
// and answered with 0.
YOL_METHOD(man_query_list) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = manager_data(self, context);
  if (count < 1) {
    xobmksb(context, selector);
    return st::make(0x80008021u);
  }
  std::string name, label;
  AttributeItem* answer = nullptr;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::name) name = text_of(d, &it);
    else if (it.id == attr::label) label = text_of(d, &it);
    else if (it.id == attr::would_deliver) answer = &it;
    else {
      xobmksb(context, selector);
      return st::make(0x80008021u);
    }
  }
  int32_t hits = 0;
  if (Object* server = server_of(d)) {
    OutputPathNode* node = nullptr;
    Status s = yolv::yoladdp(&node, self->pool, 0, name.data(), int32_t(name.size()), 0, label.data(),
                             int32_t(label.size()), 0, pathflag::leaf | pathflag::detached);
    AttributeItem counted[] = {item_i32(0, 0), item_i64(0, 0)};
    if (!failed(s)) s = yolv::yolsm(server, 0, 2, counted, node);
    if (node) pool_free(self->pool, node);
    if (failed(s)) xprrlog(0, s);
    else hits = counted[0].v.i32;
  }
  if (answer) *answer = item_flag(attr::would_deliver, hits > 0 ? 1 : 0);
  return 0;
}

// proxy 3437: a forwarding output manager's call; accepted.
YOL_METHOD(man_proxy) { return 0; }
