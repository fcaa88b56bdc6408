// YOL.SERVER (set-up yolserv): the per-session router between the procedures'
// output managers and the open destinations. This file holds the class, its
// life, the step start and end, the ownership claim and the preferences; the
// lists, the destinations, the broadcast and the template path have files of
// their own.
#include <cstddef>
#include <cstring>
#include <new>
#include <string>

#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"
#include "yol/output/server/broadcast.h"
#include "yol/output/results/results_tree.h"
#include "yol/output/server/server_internal.h"
#include "yol/paths/item_store_names.h"

namespace {
// Builds the server object, gives its resources back, and tracks which step owns it. yolserv
// registers the method table and keeps the class record here, through which server_data reaches
// the instance data from outside the methods. Step start, step end and the lock methods work under
// ServerLock on the same owner and procedure name: owner 0 means free, and any other value turns
// away a start or claim by a different owner. Preferences hang on preference_state, which
// apply_preferences moves from its old value through -2 to 0.
ClassRecord* g_server_class = nullptr;

constexpr char kRunMode[] = "__EXECUTIVE_RUNMODE";
constexpr int64_t kRunModeResults = 2;
constexpr int64_t kRunModeTracking = 0x10;

ServerData* data(Object* self, ClassRecord* context) { return data_of<ServerData>(self, context); }

// A name of 40 bytes keeps its first 31. The whole buffer is zeroed first, so nothing of a longer
// earlier name remains, and an empty name clears the record; the copy is skipped then because an
// empty view may have a null pointer.
void set_procedure(ProcedureName* p, std::string_view name) {
  const size_t n = std::min(name.size(), static_cast<size_t>(kProcedureNameMax));
  std::memset(p->text, 0, sizeof p->text);
  if (n > 0) std::memcpy(p->text, name.data(), n);
  p->length = static_cast<int16_t>(n);
}

std::string procedure_text(const ProcedureName& p) { return std::string(p.text, static_cast<size_t>(p.length)); }

// Hands the name of the procedure holding the server to wrmksub before answering the status, so it
// must be called while d->procedure still names the holder.
Status owned_elsewhere(const ServerData* d) {
  wrmksub({procedure_text(d->procedure)});
  return servstatus::owned_elsewhere;
}

Status make_path_manager(Object* self, ServerData* d) {
  SessionControlBlock* b = d->base.session;
  // Without a session block there is nowhere to keep a manager, and one that exists already is
  // shared; neither is an error.
  if (!b || b->path_manager) return 0;
  TaskContext* owner = self->pool ? self->pool->owner : nullptr;
  AttributeItem placement = item_ptr(attr::task_context, owner);
  Object* manager = nullptr;
  Status s = host_new_inst("yol", "os_manager", &manager, &placement);
  if (failed(s)) return s;
  b->path_manager = manager;
  yolsitm(manager);  // stores that cannot be opened are left out of the path
  return 0;
}

YOL_METHOD(server_new) {
  TraceGuard trace(nullptr, context, selector);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  // The parent's new leaves the created object in items[0]; self is not the new instance here.
  // Each failure below must therefore delete that object and null the item, or the caller would be
  // left with a pointer to a deleted server.
  Object* server = items[0].v.obj;
  ServerData* d = data(server, context);
  d->session_again = d->base.session;
  d->top_level_counter = 1;
  d->current_page = 1;
  d->cached_page = -1;
  d->preference_state = -1;
  d->overall.empty_match = 1;
  d->subset_count = -1;
  auto* lock = static_cast<TaskLock*>(pool_alloc(server->pool, sizeof(TaskLock)));
  if (!lock) {
    // Only the parent's delete runs here: the server has taken nothing of its own yet, and a
    // ServerLock asserts that the lock exists. Later failures go through the server's own delete,
    // which gives back the lock and whatever else was made.
    call_fixed(server, context->parent, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  // The lock is constructed in pool memory, which is why server_delete calls its destructor by
  // hand before pool_free.
  d->lock = new (lock) TaskLock();
  wtsini(d->lock);
  s = make_path_manager(server, d);
  if (failed(s)) {
    xprrlog(0, s);
    call_fixed(server, server->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return s;
  }
  // A host that cannot tell its run mode runs without a results window.
  TaskContext* owner = server->pool ? server->pool->owner : nullptr;
  int64_t mode = 0;
  // The length leaves out the terminating null: the array has 20 bytes and the name 19.
  if (failed(xytngl(owner, 0, kRunMode, static_cast<int32_t>(sizeof kRunMode - 1), &mode))) mode = 0;
  d->run_mode = mode;
  if (mode & kRunModeResults) {
    s = results_open(server, d);
    if (failed(s)) {
      xprrlog(0, s);
      call_fixed(server, server->cls, sel::delete_, 0, nullptr);
      items[0].v.obj = nullptr;
      return s;
    }
  }
  // Either bit is enough: mode 0x10 sets the tracking option without opening the results, while
  // mode 2 does both.
  if ((mode & (kRunModeResults | kRunModeTracking)) && d->base.options) *d->base.options |= servopt::results_tracking;
  return 0;
}

// Everything the server took from its pool goes back: lists, records (an
// adapter outlives the server only in its own context) and the free lists.
void release_records(Object* self, ServerData* d) {
  // The order matters: remove_entries moves entries to d->free_entries, so the overall list and
  // the records' lists must be emptied before the free entries are given back to the pool.
  remove_entries(d, &d->overall, nullptr);
  while (DestinationRecord* r = d->destinations) {
    d->destinations = r->next;
    // The record contains the adapter reference, so it is unlinked before the record's memory
    // goes.
    obj_ref_unlink(&r->adapter);
    remove_entries(d, &r->list, nullptr);
    pool_free(self->pool, r);
  }
  while (DestinationRecord* r = d->free_records) {
    d->free_records = r->next;
    pool_free(self->pool, r);
  }
  while (SelectionEntry* e = d->free_entries) {
    d->free_entries = e->next;
    pool_free(self->pool, e);
  }
  // Last, because remove_entries asks for the index and would make a new one if it were already
  // gone.
  selection_index_end(d);
}

YOL_METHOD(server_delete) {
  TraceGuard trace(self, context, selector);
  ServerData* d = data(self, context);
  AttributeItem every = item_i64(0, -1);
  // The id -1 stands for every destination. A failure returns before anything below has been
  // released.
  Status s = send(self, sel::disconnect, every);
  if (failed(s)) return s;
  release_records(self, d);
  results_close(self, d);
  SessionControlBlock* b = d->base.session;
  // The path manager belongs to the session, so it goes only with the session's registered server
  // or when none is registered; another server object leaves it alone.
  if (b && b->path_manager && (!b->server.object || b->server.object == self)) {
    Object* manager = b->path_manager;
    b->path_manager = nullptr;
    s = host_delete(manager);
    if (failed(s)) return s;
  }
  if (d->lock) {
    d->lock->~TaskLock();
    pool_free(self->pool, d->lock);
    d->lock = nullptr;
  }
  trace.cancel();
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// Step start (298) and step end (299).
Status step_start(Object* self, ServerData* d, Items in) {
  d->init_seen = 0;
  AttributeItem* name = in.at(0);
  AttributeItem* step = in.at(1);
  AttributeItem* owner_item = in.at(2);
  const int64_t owner = owner_item ? owner_item->v.i64 : 0;
  // Checked before the step fields change, so a refused start leaves the running step's context
  // and name as they were.
  if (d->owner != 0 && owner != d->owner) return owned_elsewhere(d);
  d->step_context = step ? static_cast<TaskContext*>(step->v.ptr) : nullptr;
  d->step_in_progress = 1;
  const std::string_view text = name ? name->text_view() : std::string_view{};
  // The same owner starting the same procedure again must not reach the save below, which would
  // overwrite the saved name with the current one.
  if (d->owner != 0 && wzsteqn(text.data(), size32(text.size()), d->procedure.text,
                               d->procedure.length) == 1) {
    d->end_of_run = 0;
    return 0;
  }
  // Keeps the outer name for a nested procedure: when owner 7 runs A and starts B, A is saved and
  // B becomes current. A step end with back_to_saved then restores A, and owner 7 keeps the
  // server.
  d->saved_procedure = d->procedure;
  set_procedure(&d->procedure, text);
  d->owner = owner;
  d->end_of_run = 0;
  (void)self;
  return 0;
}

Status step_end(Object* self, ServerData* d, int32_t count, AttributeItem* items) {
  Items in(count, items);
  Object* caller = count > 0 && items[0].type == ty::object ? items[0].v.obj : nullptr;
  if (!caller) {
    // Without a calling object, an owned server ignores the step end unless close_it is set and
    // the session is not replaying. An unowned server goes on to the clean-up in either case.
    const bool forced = in.flag(attr::close_it) && !(d->base.options && (*d->base.options & servopt::replaying));
    if (d->owner != 0 && !forced) return 0;
    d->step_in_progress = 0;
  } else {
    if (in.flag(attr::back_to_saved)) {
      d->procedure = d->saved_procedure;
    } else {
      d->owner = 0;
      set_procedure(&d->procedure, {});
      d->step_context = nullptr;
    }
    set_procedure(&d->saved_procedure, {});
    const bool replaying = d->base.options && (*d->base.options & servopt::replaying);
    // term goes through yolsm once either way: before dest when replaying, after it otherwise. The
    // owner and names have been updated by then, but step_in_progress stays 1 until both are done.
    if (replaying) yolsm(self, sel::term, count, items, nullptr);
    send(self, sel::dest);
    if (!replaying) yolsm(self, sel::term, count, items, nullptr);
    d->step_in_progress = 0;
  }
  bool unused = false;
  // The |= calls step_end_list for each list even after an unused entry was found; a
  // short-circuiting || would leave the remaining lists without their clean-up.
  for (DestinationRecord* r = d->destinations; r; r = r->next) unused |= step_end_list(d, &r->list, r);
  unused |= step_end_list(d, &d->overall, nullptr);
  if (unused) {
    AttributeItem quiet = item_i32(attr::suppress_unused, 0);
    // The caller is asked only when something was unused. No caller, a nonzero status or a zero
    // answer all count as not suppressed.
    const bool suppressed = caller && send(caller, sel::get_attrs, quiet) == 0 && quiet.v.i32 != 0;
    if (!suppressed && d->end_of_run) xpmlog(580, 197);
  }
  d->end_of_run = 0;
  return 0;
}

YOL_METHOD(server_init) {
  TraceGuard trace(self, context, selector);
  ServerData* d = data(self, context);
  // Held through the whole step start or end. Methods that the step end sends back to this server
  // on the same task can make their own ServerLock, which finds the lock held and neither waits
  // nor frees it.
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (selector == sel::init) return step_start(self, d, Items(count, items));
  return step_end(self, d, count, items);
}

YOL_METHOD(server_lockit) {
  TraceGuard trace(self, context, selector);
  ServerData* d = data(self, context);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  if (selector == sel::lockit) {
    const int64_t owner = in.at(2) ? in.at(2)->v.i64 : 0;
    if (d->owner != 0 && d->owner != owner) return owned_elsewhere(d);
    // A repeated claim by the same owner succeeds but keeps the procedure name recorded first.
    if (d->owner == 0) {
      d->owner = owner;
      set_procedure(&d->procedure, in.at(0) ? in.at(0)->text_view() : std::string_view{});
    }
    return 0;
  }
  if (selector == sel::unlock) {
    d->owner = 0;
    set_procedure(&d->procedure, {});
    return 0;
  }
  if (AttributeItem* out = in.at(0)) {
    Object* holder = nullptr;
    // The owner is a connection id, so the holder is found among the connections. The answer is
    // null when nobody owns the server or no connection has that id.
    for (DestinationRecord* r = d->connections; r && d->owner != 0; r = r->next)
      if (r->id == d->owner) holder = r->adapter.object;
    answer_obj(*out, holder);
  }
  return 0;
}

// Resets the preferences (they are applied again by the next broadcast), or
// applies them now with a set flag when they never were.
YOL_METHOD(server_preferences) {
  TraceGuard trace(self, context, selector);
  ServerData* d = data(self, context);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  // Only -1 leads to applying: a request arriving while they are being applied (-2) or afterwards
  // (0) answers 0 and does nothing, which also stops the call from recursing.
  if (count > 0 && items[0].p.flag != 0) return d->preference_state == -1 ? apply_preferences(self, d) : 0;
  d->preference_state = -1;
  return 0;
}

// Several selectors share one function, which tells them apart by its selector argument:
// server_init treats anything but init as term, and server_lockit treats anything but lockit and
// unlock as the query. new_ alone is bound to the class, since no instance exists yet.
constexpr Method kMethods[] = {
    {sel::new_, server_new, Bind::class_method},
    {sel::clear_listing, server_listing, Bind::instance},
    {sel::end_run, server_end_run, Bind::instance},
    {sel::delete_listing, server_listing, Bind::instance},
    {sel::presentation, server_presentation, Bind::instance},
    {sel::dirf, server_dirf, Bind::instance},
    {sel::dirf_open, server_dirf, Bind::instance},
    {sel::rd_dir, server_rd_dir, Bind::instance},
    {sel::rd_data, server_rd_links, Bind::instance},
    {sel::rd_cat, server_rd_links, Bind::instance},
    {sel::rd_cat_copy, server_rd_links, Bind::instance},
    {sel::rd_doc, server_rd_links, Bind::instance},
    {sel::rd_dir_delete, server_rd_dir, Bind::instance},
    {sel::rd_data_delete, server_rd_links, Bind::instance},
    {sel::rd_cat_delete, server_rd_links, Bind::instance},
    {sel::rd_cat_rename, server_rd_links, Bind::instance},
    {sel::rd_doc_delete, server_rd_links, Bind::instance},
    {sel::query_link, server_query_link, Bind::instance},
    {sel::connect, server_connect, Bind::instance},
    {sel::connect_oda, server_connect, Bind::instance},
    {sel::disconnect, server_disconnect, Bind::instance},
    {sel::disconnect_oda, server_disconnect, Bind::instance},
    {sel::new_oda, server_new_oda, Bind::instance},
    {sel::init, server_init, Bind::instance},
    {sel::term, server_init, Bind::instance},
    {sel::event, server_event, Bind::instance},
    {sel::dataset, server_dataset, Bind::instance},
    {sel::sel, server_sel, Bind::instance},
    {sel::delete_, server_delete, Bind::instance},
    {sel::template_path, server_template_path, Bind::instance},
    {sel::dest, server_dest, Bind::instance},
    {sel::query_docobj, server_query_docobj, Bind::instance},
    {sel::lock_query, server_lockit, Bind::instance},
    {sel::lockit, server_lockit, Bind::instance},
    {sel::unlock, server_lockit, Bind::instance},
    {sel::preferences, server_preferences, Bind::instance},
};

// These attributes are tied to ServerData by offset, so a field's declared type here must keep
// matching its width in the structure: 64 bits for the list pointer, 32 for the two integers.
const AttributeDeclaration kAttributes[] = {
    {attr::destination_list, static_cast<int32_t>(offsetof(ServerData, destinations)), attraccess::read_write,
     ty::v64, 0, 0, 0},
    {attr::preference_state, static_cast<int32_t>(offsetof(ServerData, preference_state)), attraccess::read_write,
     ty::i32, 0, 0, 0},
    {attr::open_count, static_cast<int32_t>(offsetof(ServerData, open_count)), attraccess::read_only, ty::i32, 0, 0,
     0},
};
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

// Answers false for null and until yolserv has set the class up; an object of a derived class does
// not match either.
bool is_session_server(const Object* o) { return o && g_server_class && o->cls == g_server_class; }

ServerData* server_data(Object* server) {
  YOL_ASSERT(server && g_server_class);
  return data_of<ServerData>(server, g_server_class);
}

ServerLock::ServerLock(ServerData* d) : lock_(d->lock) {
  YOL_ASSERT(lock_);
  // Here taken_ stays false and the status 0, so a nested guard succeeds and its destructor leaves
  // the lock to the outer one. A failed vtsgt also leaves taken_ false; callers must check
  // status() before touching the data.
  if (wtstid(lock_) == st::lock_held) return;
  status_ = vtsgt(lock_);
  taken_ = !failed(status_);
}

ServerLock::~ServerLock() {
  if (taken_) vtsfr(lock_);
}

Status apply_preferences(Object* server, ServerData* d) {
  SessionControlBlock* b = d->base.session;
  const int32_t remembered = d->preference_state;
  // Set before any presentation is sent, so that a preferences request made meanwhile does not
  // start a second round.
  d->preference_state = -2;
  Status result = 0;
  if (b && b->destination_preferences.entries) {
    PreferenceList& list = b->destination_preferences;
    auto entry_name = [](const PreferenceEntry& e) -> std::string_view {
      if (e.count < 1) return {};
      // A tagset in the second item names the entry in place of its first item, so a keyword entry
      // with tagset MONOSPACE is found too.
      if (e.count > 1 && e.items[1].id == attr::tagset) return e.items[1].text_view();
      return e.items[0].text_view();
    };
    // Moves the first MONOSPACE entry to the front, so it is handled before the others. It is a
    // swap in the session's own list: A, B, MONOSPACE becomes MONOSPACE, B, A. Entry 0 needs no
    // check, being in front already.
    for (int32_t i = 1; i < list.count; ++i) {
      std::string_view n = entry_name(list.entries[i]);
      if (wzsteqn(n.data(), size32(n.size()), "MONOSPACE", 9) == 1) {
        std::swap(list.entries[0], list.entries[i]);
        break;
      }
    }
    for (int32_t i = 0; i < list.count && !failed(result); ++i) {
      PreferenceEntry& e = list.entries[i];
      if (e.count < 1) continue;
      AttributeItem& first = e.items[0];
      const std::string_view name = first.text_view();
      if (first.id == attr::keyword && !name.empty()) {
        // A destination already open under this name is left as it is.
        if (find_destination(d, 0, name)) continue;
        // Only the keyword and a tagset directly after it are passed on; further items of the
        // entry are not sent.
        const int32_t n = e.count > 1 && e.items[1].id == attr::tagset ? 2 : 1;
        result = send(server, sel::presentation, std::span<AttributeItem>(e.items, static_cast<size_t>(n)));
      } else if (first.id != -1 && remembered != -1 && !name.empty()) {
        // Reached by entries whose first item is neither a keyword nor -1, and only when the state
        // on entry was not -1; a first application skips them.
        result = send(server, sel::presentation, item_text(attr::keyword, name), item_i32(attr::close_it, 1));
      }
    }
  }
  // Set after a failure too: the loop stops at the first failed entry, and the rest are not tried
  // again until the state is reset to -1.
  d->preference_state = 0;
  return result;
}

Status yolserv(ClassRequest* request) {
  Status s = setup_class(request, {"YOL", "SERVER", "YOL.YOL", kModules, kAttributes, sizeof(ServerData)}, kMethods);
  // Stored only on success, so a failed set-up leaves the earlier value in place.
  if (!failed(s)) g_server_class = request->result;
  return s;
}
