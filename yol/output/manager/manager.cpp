// YOL.MANAGER (set-up yolman): the object through which a procedure hands its
// output to the system, one per task. The first `new` in a task makes it the
// task's principal object; later ones count a reference. This file holds the
// class, its life, and the small requests: new_inst, page, query_list, get_oda.
#include "yol/output/manager/manager_data.h"
#include "yol/output/manager/manager_matrix.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "host/core/assert.h"
#include "host/core/conditions.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/classes/object_services.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/core/setups.h"
#include "yol/strings/format_specs.h"
#include "yol/include/string_services.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/objects/output_object.h"
#include "yol/output/server/server_data.h"
#include "yol/stores/template_lookup.h"

namespace {
// Creates, shares and tears down the output manager of a task, and answers its small requests.
// manager_new either counts a reference on the manager in the task's block or builds one, for
// which set_up finds the classes, connects to the server and may hand service over to another
// manager; undo_creation takes back a build that fails halfway. Several requests first ask
// manager_forwarded and work on their own data only when it says no. Teardown runs in a fixed
// order: open by-groups, forwarding, the server's level and connection, titles and notes, the
// task's strings, and the pools last. yolman must have registered the class before manager_data
// can be used.
ClassRecord* g_manager_class = nullptr;

constexpr char kRunMode[] = "__EXECUTIVE_RUNMODE";
constexpr int64_t kRunModeBit = 8;
constexpr int64_t kDefaultKindMask = 0xEFA05E;
constexpr int32_t kPatternMax = 256;

ManagerData* data(Object* self, const ClassRecord* context) { return data_of<ManagerData>(self, context); }

Status find_class(const char* package, const char* name, ClassRecord** out) {
  return host_find_class(package, name, out);
}

// Creation steps 4 to 7, on a manager already recorded in its task's block.
Status set_up(Object* m, ManagerData* d, Items in) {
  TaskContext* task = d->task_pool ? d->task_pool->owner : nullptr;
  d->factory = xobinit(task);
  // By-group events are on unless the creating request turns them off. A later new changes the
  // setting only when it carries the item, so sharing a manager does not reset it.
  d->by_events = in.has(attr::by_events) ? in.i32(attr::by_events) : 1;
  Status s = find_class("yol", "output", &d->output_class);
  if (!failed(s)) s = find_class("yol", "data", &d->data_class);
  if (!failed(s)) s = find_class("yol", "factoid", &d->factoid_class);
  if (!failed(s)) s = find_class("template", "title", &d->title_class);
  if (!failed(s)) s = find_class("yol", "matrix", &d->matrix_class);
  if (failed(s)) return s;
  d->string_manager = d->task_block->string_manager;
  if (AttributeItem* table = in.find(attr::message_table)) send(d->string_manager, sel::set_attrs, *table);
  std::memcpy(d->image_type, "gif", 3);
  int64_t mode = 0;
  // The length leaves out the closing null. A setting that cannot be read counts as off, and other
  // bits are ignored: 12 contains the bit 8 and turns the mode on, 4 does not.
  if (!failed(xytngl(task, 0, kRunMode, static_cast<int32_t>(sizeof kRunMode - 1), &mode)) && (mode & kRunModeBit))
    d->run_mode = 1;
  if (AttributeItem* out = in.find(attr::string_manager_out)) answer_obj(*out, d->string_manager);
  // A manager that is not to be shared stops here without connection, attribute set or pool of its
  // own. That is why both undo_creation and manager_delete test each of these before releasing it.
  if (!in.flag(attr::share, true)) return 0;
  if (Object* server = manager_server(d)) {
    // The item has a name because connect writes the connection number into it, which is read back
    // after the call.
    AttributeItem id = item_of(0, ty::i64);
    s = send(server, sel::connect, item_obj(0, m), id, item_of(0, ty::pointer), item_of(0, ty::pointer));
    if (failed(s)) return s;
    d->connection = id.v.i64;
  }
  // Catches two cases at once: there is no server, or the server answered without giving a number.
  // So 0 can stand for "no connection" in the tests before each disconnect.
  if (d->connection == 0) return manstatus::not_connected;
  const AttributeItem placement = item_ptr(attr::pool, d->task_pool);
  const AttributeItem options[] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, 31),
                                   item_i32(attr::collection_size, 20)};
  s = host_new_inst("Collection", "AssociativeArray", &d->attribute_set, &placement, 3, options);
  if (failed(s)) return s;
  // A manager made while another one's step owns the server serves through it.
  AttributeItem holder = item_obj_out(0);
  // The question goes through the manager's own lock_query, which passes it to the server. A
  // failure is not an error here; the manager then simply serves itself.
  if (!failed(send(m, sel::lock_query, holder)) && holder.v.obj && holder.v.obj != m) {
    // Item 0 gets the new manager before the caller's items are packed, so the holder can see from
    // the proxy request for whom it is to act.
    answer_obj(*in.begin(), m);
    AttributeItem caller = item_list(attr::continuation, in.begin(), static_cast<uint16_t>(in.size()));
    send(holder.v.obj, sel::proxy, item_i32(0, sel::new_), caller);
    obj_ref_link(&d->forward_to, holder.v.obj);
    // From now on manager_forwarded sends requests to the holder. manager_delete sends the
    // matching proxy request with delete_ and drops the link.
    d->forwarding = 1;
  }
  d->manager_pool = wmrpc(0, 1024, 128, task);
  return d->manager_pool ? 0 : st::out_of_memory;
}

// Undoes a creation that failed after the manager became its task's principal
// object: the block forgets it, so nothing points at the freed manager.
void undo_creation(Object* m, ManagerData* d) {
  // The principal is cleared only when it is this manager, so an entry for another object is left
  // alone.
  if (d->task_block && d->task_block->principal == m) d->task_block->principal = nullptr;
  if (Object* server = manager_server(d); server && d->connection)
    send(server, sel::disconnect, item_i64(0, d->connection));
  if (d->attribute_set) host_delete(d->attribute_set);
  obj_ref_unlink(&d->forward_to);
  if (d->manager_pool) xmpoold(d->manager_pool);
  // Copied before the root delete, because d is part of the object being deleted and cannot be
  // read afterwards. The object was made in this pool, so the pool must go last.
  Pool* pool = d->task_pool;
  call_fixed(m, m->cls->parent, sel::delete_, 0, nullptr);
  xmpoold(pool);
}

Status manager_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  if (count < 1) return st::bad_item;
  Items in(count, items);
  TaskContext* task = static_cast<TaskContext*>(in.ptr(attr::task_context));
  // Without a task in the request the manager belongs to the task that is running now.
  if (!task) task = host_current_context();
  TaskControlBlock* block = yolilcb(task, tcbkind::procedure);
  if (!block) return manstatus::no_task_block;
  // The class is compared as well, so a principal object of another class is not mistaken for a
  // manager and its data is not read as ManagerData.
  if (Object* m = block->principal; m && m->cls == context->class_object->cls) {
    ManagerData* d = data(m, context);
    if (AttributeItem* table = in.find(attr::message_table)) send(d->string_manager, sel::set_attrs, *table);
    // Each shared new needs its own delete. The count starts at 1 for the creator, so a second new
    // makes it 2.
    ++d->references;
    if (in.has(attr::by_events)) d->by_events = in.i32(attr::by_events);
    if (AttributeItem* out = in.find(attr::string_manager_out)) answer_obj(*out, d->string_manager);
    answer_obj(items[0], m);
    return 0;
  }
  Pool* pool = wmrpc(0, 1024, 0, task);
  if (!pool) return st::out_of_memory;
  // The object is placed in a pool made just for it. If the parent's new fails, there is no object
  // yet and the pool alone has to be freed.
  AttributeItem made[] = {item_obj_out(0), item_ptr(attr::pool, pool)};
  Status s = call_fixed(self, context->parent, sel::new_, 2, made);
  if (failed(s)) {
    xmpoold(pool);
    return s;
  }
  Object* m = made[0].v.obj;
  ManagerData* d = data(m, context);
  d->references = 1;
  d->task_pool = pool;
  d->task_block = block;
  d->manager_start_flag = in.flag(attr::manager_start_flag);
  d->name_override = static_cast<StringHandle>(in.ptr(attr::name));
  d->label_override = static_cast<StringHandle>(in.ptr(attr::label));
  d->manager_creation_value = in.i32(attr::manager_creation_value);
  // Recorded before set_up runs, since set_up already sends requests that involve this manager. On
  // failure undo_creation takes the entry out again.
  block->principal = m;
  {
    // The inner block ends the trace before undo_creation can delete m, so the guard does not
    // close on a freed object.
    TraceGuard trace(m, context, selector);
    s = set_up(m, d, in);
  }
  if (failed(s)) {
    // After this call neither m nor d may be used; the caller's item is set to null so that it
    // holds no pointer to the freed manager.
    undo_creation(m, d);
    answer_obj(items[0], nullptr);
    return s;
  }
  answer_obj(items[0], m);
  return 0;
}

void delete_titles(ManagerData* d) {
  // Goes through all slots and not just the counted ones, so a title left behind a gap is deleted
  // too. Clearing each slot makes a second call harmless.
  for (Object*& title : d->title_slots) {
    if (title) host_delete(title);
    title = nullptr;
  }
  d->title_count = 0;
}

Status manager_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  ManagerData* d = data(self, context);
  Items in(count, items);
  // With two references the first delete lowers the count to 1 and returns, and the second reaches
  // 0 and goes on. With delete_principal the count is not even lowered: the manager goes at once,
  // however many still refer to it.
  if (!in.flag(attr::delete_principal) && --d->references > 0) return 0;
  TraceGuard trace(self, context, selector);
  // Runs first because the release sends end_output to this very manager, which still needs its
  // server connection and its forwarding.
  bygroup_release(self, &d->by_state);  // a procedure stopped between by-groups
  manager_batch_release(self, d);       // a listing still being captured ends with its manager
  if (d->forwarding && d->forward_to.object) {
    send(d->forward_to.object, sel::proxy, item_i32(0, sel::delete_), item_list(attr::continuation, items, static_cast<uint16_t>(count)));
    obj_ref_unlink(&d->forward_to);
  }
  manager_notify_gone(self);
  Object* server = manager_server(d);
  // Only a procedure in state 1 has a level to close at the server. The order matters: the
  // directory level is deleted before term, and the connection is given up after both.
  if (d->procedure_state == 1 && server) {
    send(server, sel::dest);
    // The procedure's level: the directory keeps it current as groups close,
    // while the parent kept for the last group request may be a closed group's.
    if (d->directory) send(d->directory, sel::delete_, item_ptr(attr::level_out, d->procedure_node));
    send(server, sel::term, item_obj(0, self));
  }
  if (server && d->connection) send(server, sel::disconnect, item_i64(0, d->connection));
  delete_titles(d);
  for (int16_t i = 0; i < d->held_note_count; ++i) host_delete(d->held_notes[i]);
  d->held_note_count = 0;
  obj_ref_unlink(&d->note_holder);
  // Leaves the entry alone when the task already has another principal object, and otherwise keeps
  // a later new from counting a reference on a deleted manager.
  if (d->task_block && d->task_block->principal == self) d->task_block->principal = nullptr;
  if (d->attribute_set) xmpoold(restore_cache_release(d->attribute_set, nullptr));
  if (d->task_block && d->task_block->string_manager) {
    // The string manager is told to keep its pool because the pool is freed two lines below;
    // without the flag it would be released twice. Both fields are nulled since the block itself
    // is not freed here.
    host_delete(d->task_block->string_manager, 1, std::array{item_flag(attr::keep_pool, 1)}.data());
    d->task_block->string_manager = nullptr;
    xmpoold(d->task_block->string_pool);
    d->task_block->string_pool = nullptr;
  }
  // Both pool addresses are saved while d can still be read. The task pool holds the object
  // itself, so it is freed after the root delete.
  Pool* manager_pool = d->manager_pool;
  Pool* task_pool = d->task_pool;
  trace.exit();  // the object is gone after the root delete
  call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (manager_pool) xmpoold(manager_pool);
  xmpoold(task_pool);
  return 0;
}

// Objects of the package "yol" whose class the manager holds are made from it
// directly; any other through the task's class system. Items behind a 148 are
// set on the new object.
Status manager_new_inst(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  // Three items are the least that work: package, class name and the item that receives the
  // object.
  if (count < 3) {
    xobmksb(context, selector);
    return manstatus::too_few_items;
  }
  const std::string_view package = items[0].text_view(), name = items[1].text_view();
  auto is = [](std::string_view a, const char* b) {
    return wzsteqn(a.data(), size32(a.size()), b, static_cast<int32_t>(std::strlen(b))) == 1;
  };
  ClassRecord* cls = nullptr;
  if (is(package, "yol")) {
    if (is(name, "data")) cls = d->data_class;
    else if (is(name, "factoid")) cls = d->factoid_class;
    else if (is(name, "matrix")) cls = d->matrix_class;
    else if (is(name, "title")) cls = d->title_class;
    else if (is(name, "output_helper")) d->helper_made = 1;
  }
  // Reached for other packages and for names of "yol" not held above; these cost a lookup on each
  // request.
  if (!cls) {
    if (Status s = host_find_class(package, name, &cls); failed(s)) return s;
  }
  int32_t end = count;
  // The search starts behind the three fixed items. With 6 items and the separator at index 4, new
  // gets items 2 and 3, and the setter gets items 4 and 5, the separator included.
  for (int32_t i = 3; i < count; ++i)
    if (items[i].id == attr::separator) {
      end = i;
      break;
    }
  // Emptied but with its id kept, so that new finds a clean slot for its answer and the caller can
  // still recognize the item.
  items[2] = item_obj_out(items[2].id);
  Status s = call_fixed(cls->class_object, cls, sel::new_, end - 2, items + 2);
  // On failure there is no object to set anything on, so the items behind the separator are not
  // looked at.
  if (failed(s) || end == count) return s;
  return yolsetp(items[2].v.obj, items + end, count - end);
}

Status manager_page(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  // Set before the item count is checked: a request without items only notes that a page is due
  // and leaves it to later output. With items the page is sent now and the flag cleared below.
  d->page_pending = 1;
  if (count == 0) return 0;
  if (d->procedure_state <= 0) {
    if (s = manager_init(self, d); failed(s)) return s;
  }
  // Titles count as waiting when the manager's own have changed or when the session says that a
  // procedure title was set. The options pointer may be null and is tested first.
  const bool pending = d->titles_changed || (d->base.options && (*d->base.options & sessopt::proc_title_set));
  if (pending && manager_server(d)) {
    // Titles go out before the page request so that the new page shows the current ones. If this
    // fails, titles_changed stays set and the next page tries again.
    if (s = do_titles(self, d, d->title_slots, d->title_count, false, false, nullptr, 0); failed(s)) return s;
    d->titles_changed = 0;
  }
  s = yolsm(manager_server(d), sel::page, count, items, nullptr);
  // Cleared whatever the server answered, so a failed page is reported once and not repeated by
  // the next output.
  d->page_pending = 0;
  return s;
}

// Whether the output named by the collected name and label would reach a
// destination of the kinds asked for.
struct Query {
  std::string name, label, pattern;
  int64_t mask = kDefaultKindMask;
  bool invert = false;
};

std::string text_or_handle(Object* strings, const AttributeItem& it) {
  if (it.type == ty::handle) return yolgstr_copy(strings, static_cast<StringHandle>(it.v.ptr));
  return std::string(it.text_view());
}

Status ask_delivery(Object* self, ManagerData* d, const Query& q, AttributeItem& asking) {
  OutputPathNode* node = d->current_parent;
  // The node starts as the current parent and comes back as a new leaf below it. Being detached,
  // it serves only for this question and is freed right after the server has answered, also when
  // the answer is a failure.
  Status s = yoladdp(&node, self->pool, 0, q.name.data(), size32(q.name.size()), 0, q.label.data(),
                     size32(q.label.size()), 0, pathflag::leaf | pathflag::detached);
  if (failed(s)) return s;
  AttributeItem counted[] = {item_i32(0, 0), item_i64(0, 0)};
  s = yolsm(manager_server(d), 0, 2, counted, node);
  pool_free(self->pool, node);
  if (failed(s)) return s;
  const int64_t kinds = counted[1].v.i64;
  // With a mask of 2 and kinds of 6, the plain question finds 2 and the inverted one finds 4, so
  // both say yes. With kinds of 2 the inverted question says no, since nothing lies outside the
  // mask.
  const bool hit = q.invert ? (kinds & ~q.mask) != 0 : (kinds & q.mask) != 0;
  asking = item_flag(asking.id, hit ? 1 : 0);
  return 0;
}

Status ask_matching(ManagerData* d, const Query& q, AttributeItem& asking) {
  // The caller's own list is lent to the server, which fills it in place. Its length goes in as
  // the room available and is copied back afterwards as the number the server set.
  AttributeItem items[] = {item_i32(0, 0), item_i64(0, 0), item_i64(0, q.mask), item_text(0, q.pattern),
                           item_list(0, asking.p.items, asking.v.counted.len)};
  Status s = yolsm(manager_server(d), 0, 5, items, nullptr);
  asking.v.counted.len = items[4].v.counted.len;
  return s;
}

Status manager_query_list(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  if (count < 1) {
    xobmksb(context, selector);
    return manstatus::too_few_items;
  }
  Status s = 0;
  if (manager_forwarded(d, selector, count, items, &s)) return s;
  Query q;
  // Items work in order: name, label, mask and pattern must stand before the question they belong
  // to, as each question is asked the moment it is met.
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == attr::name) q.name = text_or_handle(d->string_manager, it);
    else if (it.id == attr::label) q.label = text_or_handle(d->string_manager, it);
    else if (it.id == attr::kind_mask) q.mask = it.v.i64;
    else if (it.id == attr::invert_mask) q.invert = item_int(it) != 0;
    else if (it.id == attr::query_pattern) q.pattern = text_or_handle(d->string_manager, it).substr(0, kPatternMax);
    else if (it.id == attr::would_deliver || it.id == attr::would_deliver_too || it.id == attr::matching_ids) {
      s = it.id == attr::matching_ids ? ask_matching(d, q, it) : ask_delivery(self, d, q, it);
      // Name, label and inversion hold for one question only, while mask and pattern stay for the
      // questions after it in the same request.
      q.name.clear();
      q.label.clear();
      q.invert = false;
      if (failed(s)) break;
    }
  }
  // A failure ends the loop, is logged and sets the step's condition, yet the method answers 0.
  // The caller cannot tell from the status, and later questions keep the values they came with.
  if (failed(s)) {
    xprrlog(0, s);
    xyesxc(s == st::out_of_memory || s == manstatus::object_memory ? stepcond::out_of_memory : stepcond::failure);
  }
  return 0;
}

// Item 0 names a destination by its connection number (-1: none) or its name;
// item 1 gets its adapter, or null.
Status manager_get_oda(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  if (count < 2) return 0;
  Object* adapter = nullptr;
  Object* server = manager_server(d);
  // Without a server the list is taken as empty and the answer is null. The walk stops at the
  // first record that matches.
  for (DestinationRecord* r = server ? server_data(server)->destinations : nullptr; r; r = r->next) {
    // The type of item 0 chooses the comparison: text is compared with the name over its full
    // length, anything else by its 64-bit value with the connection number.
    const bool by_name = items[0].type == ty::text;
    const std::string_view name = items[0].text_view();
    if (by_name ? name == std::string_view(r->name, static_cast<size_t>(r->name_length))
                : r->id == items[0].v.i64) {
      adapter = r->adapter.object;
      break;
    }
  }
  // Written on both paths, so an unknown destination leaves null in the item and not what was
  // there before.
  items[1] = item_obj(0, adapter);
  return 0;
}

Status manager_lockit(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*) {
  TraceGuard trace(self, context, selector);
  ManagerData* d = data(self, context);
  Object* server = manager_server(d);
  // Without a server there is nothing to lock, and the items stay untouched; a caller asking for
  // the holder therefore finds the value it put in.
  if (!server) return 0;
  if (selector == sel::lockit) {
    const std::string_view name(d->procedure.text, static_cast<size_t>(d->procedure.length));
    // The lock carries the procedure's name, its task and the connection number given at connect.
    return send(server, sel::lockit, item_text(0, name), item_ptr(0, d->task_pool ? d->task_pool->owner : nullptr),
                item_i64(0, d->connection));
  }
  if (selector == sel::unlock) return send(server, sel::unlock);
  // Only the first item is passed on, the one that receives the holder; with no items the span is
  // empty.
  return send(server, sel::lock_query, std::span<AttributeItem>(items, count > 0 ? 1 : 0));
}

// Entries with an offset are tied to a field of ManagerData. The two with -1 have no field and are
// served by manager_setget, which the method table binds as their accessor; a further entry of
// that kind needs a line in both tables.
const AttributeDeclaration kAttributes[] = {
    {attr::output_added, static_cast<int32_t>(offsetof(ManagerData, output_added)), attraccess::read_only, ty::i32,
     0, 0, 0},
    // The number of the last title line in use: a caller that appends lines
    // knows from it which lines are its own, to clear them when done.
    {attr::title_line, static_cast<int32_t>(offsetof(ManagerData, title_count)), attraccess::read_only, ty::i16,
     0, 0, 0},
    {attr::graph_document_on, -1, attraccess::read_write, ty::flag, 0, 0, 0},
    {attr::current_path_node, -1, attraccess::read_write, ty::pointer, 0, 0, 0},
    {attr::datastep_chain, static_cast<int32_t>(offsetof(ManagerData, datastep_head)), attraccess::read_write,
     ty::object, 0, 0, 0},
};

// Some routines stand under several selectors and tell them apart by the selector they receive:
// manager_group builds a run level only for group, and manager_lockit chooses among three
// requests. Only new_ is bound to the class, as no instance exists yet.
constexpr Method kMethods[] = {
    {sel::new_, manager_new, Bind::class_method},
    {sel::new_inst, manager_new_inst, Bind::instance},
    {sel::add_matrix, manager_add_matrix, Bind::instance},
    {sel::add_output, manager_add_output, Bind::instance},
    {sel::add_graph, manager_add_graph, Bind::instance},
    {sel::query_list, manager_query_list, Bind::instance},
    {sel::end_output, manager_end_output, Bind::instance},
    {sel::delete_, manager_delete, Bind::instance},
    {sel::bygroup, manager_bygroup, Bind::instance},
    {sel::group, manager_group, Bind::instance},
    {sel::group_nested, manager_group, Bind::instance},
    {sel::end_run, manager_end_run, Bind::instance},
    {sel::set_title, manager_title, Bind::instance},
    {sel::note, manager_note, Bind::instance},
    {sel::dataset, manager_dataset, Bind::instance},
    {sel::page, manager_page, Bind::instance},
    {sel::batch_start, manager_batch, Bind::instance},
    {sel::end_batch, manager_batch, Bind::instance},
    {sel::batch_line, manager_batch, Bind::instance},
    {sel::add_grseg, manager_add_grseg, Bind::instance},
    {sel::add_model, manager_add_model, Bind::instance},
    {sel::dest, manager_dest, Bind::instance},
    {sel::query_manager, manager_query, Bind::instance},
    {sel::rd_dir, manager_explorer, Bind::instance},
    {sel::rd_dir_delete, manager_explorer, Bind::instance},
    {sel::lock_query, manager_lockit, Bind::instance},
    {sel::lockit, manager_lockit, Bind::instance},
    {sel::unlock, manager_lockit, Bind::instance},
    {sel::query_link, manager_explorer, Bind::instance},
    {sel::get_oda, manager_get_oda, Bind::instance},
    {sel::bycast, manager_bycast, Bind::instance},
    {sel::layout_start, manager_layout, Bind::instance},
    {sel::layout_end, manager_layout, Bind::instance},
    {sel::region, manager_layout, Bind::instance},
    {sel::element_start, manager_element, Bind::instance},
    {sel::element_end, manager_element, Bind::instance},
    {sel::proxy, manager_proxy, Bind::instance},
    {attr::graph_document_on, manager_setget, Bind::accessor},
    {attr::current_path_node, manager_setget, Bind::accessor},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

ManagerData* manager_data(Object* manager) {
  // The class record is set by yolman, so this must not be called before the class has been set
  // up.
  YOL_ASSERT(manager && g_manager_class);
  return data_of<ManagerData>(manager, g_manager_class);
}

bool manager_forwarded(ManagerData* d, int32_t selector, int32_t count, AttributeItem* items, Status* status) {
  // False means that the caller has to do the work itself and *status is untouched; true means
  // that the other manager has done it and *status is the final answer. An emptied reference also
  // gives false, even with the flag still set.
  if (!d->forwarding || !d->forward_to.object) return false;
  *status = wobmth(d->forward_to.object, nullptr, selector, count, items);
  return true;
}

Status manager_answer(Status s) {
  if (!failed(s)) return s;
  // Memory failures go back to the caller unchanged. Other failures are logged, mark the step as
  // failed and become 0, so the procedure itself goes on.
  if (s == st::out_of_memory || s == manstatus::object_memory) return s;
  xprrlog(0, s);
  xyesxc(stepcond::failure);
  return 0;
}

Status yolman(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "MANAGER", "YOL.YOL", kModules, kAttributes, sizeof(ManagerData)}, kMethods);
  // Kept only when the set-up succeeded, so a failed one does not replace the record that
  // manager_data relies on.
  if (!failed(s)) g_manager_class = request->result;
  return s;
}
