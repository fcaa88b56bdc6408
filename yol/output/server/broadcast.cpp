// yolsm: the broadcast to the open destinations. For each destination it
// decides whether the call concerns it (destination subset, the destination's
// own list, the overall list, the route of the output path), calls its
// adapter, and drops a destination that answers "failed, already reported".
// The walk keeps its place when a call closes or opens destinations.
#include "yol/output/server/broadcast.h"

#include <algorithm>

#include "host/core/conditions.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/output/server/path_matching.h"
#include "yol/output/server/server_internal.h"
#include "yol/paths/item_store_names.h"

namespace {
// What one walk shares between its steps.
struct Walk {
  Object* server;
  ServerData* d;
  int32_t selector;
  int32_t count;
  AttributeItem* items;
  OutputPathNode* path;
  Status result;
  bool graphics;  // statistical graphics or the static graph document are on
  int32_t found = 0;     // query: ids written to the out array
  int32_t capacity = 0;  // query: room in the out array
};

// The first entry at or after `from` that applies to the path, or null.
SelectionEntry* first_match(Walk& w, SelectionEntry* from) {
  for (SelectionEntry* e = from; e; e = e->next)
    if (yoleqp(e->path, w.path, 1, &w.d->procedure, w.selector == sel::add_output ? 1 : 0) == 1) return e;
  return nullptr;
}

// The matched value of a list: its empty_match when it has no entries.
int32_t list_match(Walk& w, SelectionList* list, SelectionEntry** matched) {
  *matched = nullptr;
  if (!list->first) return list->empty_match;
  SelectionEntry* e = first_match(w, list->first);
  list->last_matched = e;
  if (e && w.selector != 0) e->used = 1;
  *matched = e;
  return e ? 1 : 0;
}

// Whether the record gets the call, and the list that decided (for each_match).
bool admitted(Walk& w, DestinationRecord* r, SelectionList** deciding, SelectionEntry** matched) {
  *deciding = nullptr;
  *matched = nullptr;
  if (!w.path) {
    r->list.last_matched = nullptr;
    return true;
  }
  SelectionEntry* own = nullptr;
  const int32_t value = list_match(w, &r->list, &own);
  if (r->kind == destkind::internal_document) {
    switch (w.path->route) {
      case 0: return w.graphics;
      case 1: return true;
      case -1: return false;
      default: return value != r->list.sense;
    }
  }
  if (w.path->route == 1) return false;
  if (value == r->list.sense) return false;
  if (own) {
    *deciding = &r->list;
    *matched = own;
    return true;
  }
  SelectionEntry* overall = nullptr;
  const int32_t o = list_match(w, &w.d->overall, &overall);
  *deciding = &w.d->overall;
  *matched = overall;
  return o != w.d->overall.sense;
}

// Query mode: counts the destinations and ORs their kinds; with five items
// only those whose kind meets the mask and whose object's text matches the
// pattern, each also listed by id in the out array while it has room.
Status query(Walk& w, DestinationRecord* r) {
  AttributeItem* it = w.items;
  if (w.count != 5) {
    if (w.count >= 2) {
      it[0].v.i32 += 1;
      it[1].v.i64 |= r->kind;
    }
    return 0;
  }
  if ((static_cast<int64_t>(r->kind) & it[2].v.i64) == 0) return 0;
  AttributeItem object = item_obj_out(attr::destination_object);
  Status s = send(r->adapter.object, sel::get_attrs, object);
  if (failed(s)) return s;
  AttributeItem text = item_of(attr::object_text, ty::text);
  s = send(object.v.obj, sel::get_attrs, text);
  if (failed(s)) return s;
  const std::string_view pattern = it[3].text_view();
  const std::string_view t = text.text_view();
  if (yolwcrd(pattern.data(), size32(pattern.size()), t.data(), size32(t.size())) != 1)
    return 0;
  it[0].v.i32 += 1;
  it[1].v.i64 |= r->kind;
  if (w.found < w.capacity) {
    it[4].p.items[w.found] = item_i64(0, r->id);
    it[4].v.counted.len = static_cast<uint16_t>(++w.found);
  }
  return 0;
}

void prepare_query(Walk& w) {
  if (w.count < 2) return;
  w.items[0] = item_i32(w.items[0].id, 0);
  w.items[1] = item_i64(w.items[1].id, 0);
  if (w.count == 5) {
    w.capacity = w.items[4].p.items ? w.items[4].v.counted.len : 0;
    w.items[4].v.counted.len = 0;
  }
}

// The records that followed a record when it was called: after a call that
// closed destinations the walk goes on with the first of them still open.
// Records join a list only at its ends and keep their order, so a record's
// place and the newest id before the call say who followed it, without a
// copy of the order: a record's work does not grow with the number of
// destinations.
class Followers {
 public:
  explicit Followers(ServerData* d) : d_(d) {}
  // Before the record's call.
  void before(const DestinationRecord* r) {
    changed_ = d_->records_changed;
    place_ = r->place;
    newest_ = d_->connection_counter;
  }
  // After the call of the record that had the id: the next record to call.
  DestinationRecord* after(DestinationRecord* r, int64_t id) const {
    if (changed_ == d_->records_changed) return r->next;
    // A record still open is still in its place; one closed left the list.
    for (DestinationRecord* n = r->id == id ? r->next : d_->destinations; n; n = n->next)
      if (n->place > place_ && n->id != 0 && n->id <= newest_) return n;
    return nullptr;
  }

 private:
  ServerData* d_;
  uint64_t changed_ = 0;
  int64_t place_ = 0;
  int64_t newest_ = 0;
};

// The step that sent the call learns of the failure through its condition;
// the destination goes and the walk goes on. The failure was logged where it
// happened (that is what st::reported says).
void drop(Walk& w, DestinationRecord* r, Object* adapter) {
  if (w.d->step_context) xyesxc_on(w.d->step_context, stepcond::failure);
  // The session's graph document goes with it: the session no longer names it.
  if (SessionControlBlock* b = w.d->session_again; b && b->static_graph && b->static_graph->destination == adapter)
    b->static_graph->destination = nullptr;
  TaskContext* own = r->context;  // the adapter's own, made by new_oda: it goes too
  r->context = nullptr;
  call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
  end_destination_context(w.d, own);
  w.result = 0;
}

// Delivers to one record (again for every further matching entry of an
// each_match list). False when the walk ends.
bool deliver(Walk& w, Followers& followers, DestinationRecord*& r, SelectionList* deciding, SelectionEntry* matched) {
  followers.before(r);
  const int64_t id = r->id;
  while (true) {
    Object* adapter = r->adapter.object;
    Status s = 0;
    if (w.selector != 0) {
      s = wobmth(adapter, nullptr, w.selector, w.count, w.items);
      w.result = s;
      if (status_is(s, st::reported)) {
        drop(w, r, adapter);
        r = followers.after(r, id);
        return r != nullptr;
      }
    } else {
      s = query(w, r);
      if (failed(s)) w.result = s;
    }
    // The call may have closed destinations, this one among them.
    if (r->adapter.object != adapter || r->id == 0) break;
    if (!deciding || !deciding->each_match || !matched) break;
    matched = first_match(w, matched->next);
    if (!matched) break;
    deciding->last_matched = matched;  // the entry this delivery is for
    if (w.selector != 0) matched->used = 1;
  }
  r = followers.after(r, id);
  return r != nullptr;
}

bool in_subset(const ServerData* d, int64_t id) {
  return std::find(d->subset, d->subset + std::max(d->subset_count, 0), id) != d->subset + std::max(d->subset_count, 0);
}
}  // namespace

Status yolsm(Object* server, int32_t selector, int32_t count, AttributeItem* items, OutputPathNode* path) {
  if (!server) return 0;
  ServerData* d = server_data(server);
  if (d->preference_state != 0) apply_preferences(server, d);
  Walk w{server, d, selector, count, items, path, 0, false};
  w.graphics = d->base.options && (*d->base.options & servopt::graphics_mask);
  if (selector < 0) {
    w.selector = -selector;
    w.result = wobmth(server, nullptr, w.selector, count, items);
  } else if (selector == 0) {
    prepare_query(w);
  }
  if (w.selector != 0 && d->open_count == 0) {
    if (d->init_seen == 0 && w.selector == sel::init) xpmlog(580, 18);
    d->init_seen = 1;
  }
  if (!d->destinations) return w.result;
  int64_t target = d->subset_count == -1 ? -1 : d->subset_count == 1 ? d->subset[0] : 0;
  bool processed = false;
  Followers followers(d);
  for (DestinationRecord* r = d->destinations; r;) {
    if (d->subset_count > 1 && in_subset(d, r->id)) target = r->id;
    const bool addressed = target == -1 || target == r->id;
    const bool internal = r->kind == destkind::internal_document;
    if (!addressed && !internal) {
      r = r->next;
      continue;
    }
    if (path && !internal && path->route == 1) {
      processed = false;
      r = r->next;
      continue;
    }
    SelectionList* deciding = nullptr;
    SelectionEntry* matched = nullptr;
    // Without a path the internal document takes part only with graphics on;
    // with one, the route decides for it.
    const bool gate = !internal || w.graphics || path;
    // A record whose adapter is gone is passed over: the others still get the call.
    const bool take = gate && admitted(w, r, &deciding, &matched) && r->adapter.object;
    if (take) {
      if (!deliver(w, followers, r, deciding, matched)) {
        if (addressed) processed = true;
        break;
      }
    } else {
      r = r->next;
    }
    if (!addressed) continue;
    processed = true;
    if (target != -1 && d->subset_count <= 1 && !w.graphics) break;
  }
  if (!processed && target != 0) xpmlog(580, 17, {std::to_string(target)});
  return w.result;
}

Status server_end_run(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  d->end_of_run = 1;
  renew_static_graph(d, true);
  return 0;
}
