// The server's list requests: `sel` (sense, entries, ALL and NONE, clear,
// show), `dataset` (an entry carrying a data-set request) and `dest` (the
// destination subset of the next broadcasts).
#include <algorithm>
#include <string>
#include <vector>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/output/server/path_matching.h"
#include "yol/output/server/selection_index.h"
#include "yol/output/server/server_internal.h"

namespace {

// The destination a request names: by id, or by name (with an instance id).
struct Target {
  // Zero stands for no id. A request with a nonzero id never reaches the DS and OUTPUT handling in
  // resolve.
  int64_t id = 0;
  std::string name;
  bool named = false;
  bool clear = false;
  // Handed to the clearing calls to single out one entry; null when the request carries no entry
  // item.
  SelectionEntry* only = nullptr;
};

Target scan_target(Items in) {
  Target t;
  std::string_view instance;
  bool has_instance = false;
  for (AttributeItem& it : in) {
    if (it.id == attr::entry) t.only = static_cast<SelectionEntry*>(it.v.ptr);
    else if (it.id == attr::close_it) t.clear = item_int(it) != 0;
    else if (it.id == attr::dest_id) t.id = it.v.i64, t.named = true;
    else if (it.id == attr::keyword || it.id == attr::dest_name) t.name = std::string(it.text_view()), t.named = true;
    else if (it.id == attr::instance_id) instance = it.text_view(), has_instance = true;
  }
  // The instance is joined after the loop, so the order of the items does not matter: name A with
  // instance 1 gives A(1) either way round.
  if (has_instance) {
    if (instance.size() > kInstanceIdMax) {
      xpmlog(580, 541, {"ID", std::string(instance)});
      instance = instance.substr(0, kInstanceIdMax);
    }
    t.name += "(" + std::string(instance) + ")";
    t.named = true;
  }
  return t;
}

// Finds the named destination, applying pending preferences once, and opens
// the data-set destination when it is named and not open.
DestinationRecord* resolve(Object* self, ServerData* d, const Target& t, Status* status) {
  // A null result leaves the status untouched unless a data-set destination failed to open. Since
  // server_sel starts it at 0, an unknown id or name only writes a message and the request still
  // answers 0.
  DestinationRecord* r = find_destination(d, t.id, t.name);
  if (!r && d->preference_state != 0) {
    apply_preferences(self, d);
    r = find_destination(d, t.id, t.name);
  }
  // A nonzero id settles the matter here, found or not; it never falls through to opening a
  // destination by name.
  if (r || t.id != 0) {
    if (!r) xpmlog(580, 529, {std::to_string(t.id)});
    return r;
  }
  if (t.name == "DS" || t.name == "OUTPUT") {
    send(self, sel::presentation, item_text(attr::keyword, t.name));
    // The status of the send is not looked at. Success is judged by the list instead: the head's
    // previous link gives the last record, which must now bear the requested name.
    DestinationRecord* last = d->destinations ? d->destinations->previous : nullptr;
    if (last && record_name(last) == t.name) return last;
    xpmlog(580, 16, {display_name(t.name)});
    *status = servstatus::not_opened;
    return nullptr;
  }
  xpmlog(580, 529, {display_name(t.name)});
  return nullptr;
}

// Clears the list a request applies to; a destination's through its adapter.
bool clear_target(ServerData* d, DestinationRecord* r, SelectionEntry* only) {
  if (r) return clear_destination_list(d, r, only);
  clear_every_list(d, only);
  return true;
}

// Takes over the path: it ends up in an entry or is freed here, so the caller must not free it,
// whatever the status.
Status add_path(Object* self, ServerData* d, SelectionList* list, OutputPathNode* path, bool no_dup, int32_t persist,
                int32_t nowarn) {
  SelectionIndex& index = selection_index(d);
  // With no_dup set the lookup is skipped, and a new entry is made even if the list already holds
  // this path.
  SelectionEntry* entry = no_dup ? nullptr : index.find(list, path);
  if (entry) {
    // The old path is freed only after replace_path has run; freed earlier, the entry would point
    // at released memory during that call.
    OutputPathNode* old = entry->path;
    index.replace_path(list, entry, path);
    free_entry_path(old);
  } else {
    entry = new_entry(self, d, list, path);
    if (!entry) {
      free_entry_path(path);
      return st::out_of_memory;
    }
  }
  entry->used = 0;
  entry->persist = persist;
  entry->nowarn = nowarn;
  // These marks are only raised here, never lowered. count_down relies on any_counted to skip
  // lists without counted paths, so a counted path must not enter a list without it.
  if (path->flags & pathflag::counted) list->any_counted = 1;
  if (path->flags & pathflag::labelled) list->any_labelled = 1;
  list->bare = 0;
  return 0;
}

// Works through the items in order, and the no_dup, persist and nowarn values apply only to the
// paths that come after them. A path that fails to be added does not stop the rest; the last such
// failure is the answer.
Status apply_items(Object* self, ServerData* d, DestinationRecord* r, std::string_view name, Items in,
                   SelectionEntry* only) {
  SelectionList* list = r ? &r->list : &d->overall;
  Status result = 0;
  // Minus one means that no sense item has been seen yet; all_none then falls back to sense 0.
  int32_t last_sense = -1;
  bool no_dup = false;
  int32_t persist = 0;
  int32_t nowarn = 0;
  for (AttributeItem& it : in) {
    const int32_t value = item_int(it);
    switch (it.id) {
      case attr::sense:
        // Sense 2 is a request to show the list and leaves both last_sense and the list as they
        // are.
        if (value == 2) {
          // A destination list never set follows the overall list: that one is shown.
          if (r && !list->first && list->sense == list->reset_sense && list->empty_match == 1) {
            xpmlog(580, 234, {display_name(name), list->sense == 0 ? "select" : "exclude", "ALL"});
            show_list(d, &d->overall, nullptr, "OVERALL");
          } else {
            show_list(d, list, r, r ? display_name(name) : "OVERALL");
          }
          break;
        }
        last_sense = value;
        // Entries collected under one sense do not carry over to the other, so the list is cleared
        // before the sense changes. If the clear is refused, the old sense stays with the old
        // entries.
        if (value != list->sense && !clear_target(d, r, nullptr)) break;
        list->sense = value;
        break;
      case attr::no_dup_check: no_dup = value != 0; break;
      case attr::persist_value:
        // The value packs two things: bit 4 is the nowarn mark and the rest is persist. A value of
        // 6 gives persist 2 and nowarn 4.
        persist = value & ~4;
        nowarn = value & 4;
        break;
      case attr::all_none: {
        // A destination that refuses the clear keeps its sense and empty_match. Without a
        // destination every list is cleared, and that cannot be refused.
        if (!(r ? clear_destination_list(d, r, nullptr) : (clear_every_list(d, only), true))) break;
        const int32_t sense = last_sense < 0 ? 0 : last_sense;
        // Value 2 takes its meaning from the last sense in the same request: after sense 1 it
        // stores empty_match 0, after sense 0 or none it stores 1. Other values are stored as they
        // come.
        list->empty_match = value == 2 ? (sense == 0 ? 1 : 0) : value;
        list->sense = sense;
        break;
      }
      case attr::name:
        if (it.type != ty::pointer) break;
        // A null pointer is a name item without a path: it marks the list bare, and the next path
        // added takes the mark away.
        if (!it.v.ptr) {
          list->bare = 1;
          break;
        }
        if (Status s = add_path(self, d, list, static_cast<OutputPathNode*>(it.v.ptr), no_dup, persist, nowarn);
            failed(s))
          result = s;
        break;
      default: break;
    }
  }
  return result;
}
}  // namespace

YOL_METHOD(server_sel) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  Target t = scan_target(in);
  if (!t.named) {
    // A clear request ends here; sense, name and other items sent along with it are ignored.
    if (t.clear) {
      clear_every_list(d, t.only);
      return 0;
    }
    return apply_items(self, d, nullptr, {}, in, t.only);
  }
  Status status = 0;
  DestinationRecord* r = resolve(self, d, t, &status);
  if (!r) return status;
  if (t.clear) {
    clear_destination_list(d, r, t.only);
    return 0;
  }
  return apply_items(self, d, r, record_name(r), in, t.only);
}

YOL_METHOD(server_dataset) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  const std::string_view name = in.text(attr::name);
  const std::string_view label = in.text(attr::label);
  OutputPathNode* path = nullptr;
  if (!name.empty() || !label.empty()) {
    // A path can be partly built when yoladdp fails, so the failure branch frees whatever it left.
    Status s = yoladdp(&path, server_pool(self), 0, name.data(), size32(name.size()), 0, label.data(),
                       size32(label.size()), 0, 0);
    if (failed(s)) {  // a blank name, or one too long for a level: nothing changes
      if (path) free_entry_path(path);
      xprrlog(0, s);
      return s;
    }
  }
  const int64_t id = in.i64(attr::dest_id);
  const std::string_view dest = in.text(attr::dest_name_last, "DS");
  DestinationRecord* r = find_destination(d, id, dest);
  // Nothing has taken over the path yet, so it is freed before leaving. A missing destination is
  // reported by message only, and the request answers 0.
  if (!r || !r->adapter.object) {
    if (path) free_entry_path(path);
    xpmlog(580, 16, {"DS"});
    return 0;
  }
  SelectionList* list = &r->list;
  // The adapter gets the items from the name item onwards. With the name at index 2 of 5 items, it
  // receives the 3 items from index 2; without a path it receives all of them.
  int32_t first_item = 0;
  if (path) {
    for (int32_t i = 0; i < count; ++i)
      if (items[i].id == attr::name) {
        first_item = i;
        break;
      }
    SelectionEntry* found = nullptr;
    for (SelectionEntry* e = list->first; e && !found; e = e->next)
      if (e->path && yoleqp(e->path, path, 1, &d->procedure, 0) == 1) found = e;
    if (found) {
      xpmlog(580, 21, {std::string(name)});
      // Walking the links rather than the entries lets the first entry be unhooked like any other.
      for (SelectionEntry** p = &list->first; *p; p = &(*p)->next)
        if (*p == found) {
          *p = found->next;
          break;
        }
      found->next = list->first;
      list->first = found;
      // Moved to the front: the newest entry of the list, with its new path.
      selection_index(d).remove(list, found);
      // The index lets go of the entry while it still has its old path; only then is that path
      // freed, and the entry is indexed again once the new one is in place.
      free_entry_path(found->path);
      // A request still attached is the adapter's to discard: it may be
      // writing a data set.
      found->path = path;
      selection_index(d).add(list, found);
    } else {
      SelectionEntry* e = new_entry(self, d, list, path);
      if (!e) {
        free_entry_path(path);
        return st::out_of_memory;
      }
      if (!label.empty()) list->any_labelled = 1;
    }
  }
  Object* adapter = r->adapter.object;
  Status s = send(adapter, sel::dataset, std::span<AttributeItem>(items + first_item, count - first_item));
  // The reported status costs the adapter its life, yet the status itself still goes back to the
  // caller. The adapter must not be used after this.
  if (status_is(s, st::reported)) call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
  return s;
}

YOL_METHOD(server_dest) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  // A request without items lifts the restriction: -1 means no subset, unlike 0, which is an empty
  // one.
  if (count <= 0) {
    d->subset_count = -1;
    return 0;
  }
  Items in(count, items);
  bool leave_out = false;
  bool warn = false;
  for (AttributeItem& it : in) {
    if (it.type != ty::flag) continue;
    if (it.id == attr::leave_out) leave_out = it.p.flag != 0;
    else warn = warn || it.p.flag != 0;
  }
  std::vector<int64_t> named;  // what the request names
  bool name_found = false;
  for (AttributeItem& it : in) {
    if (it.type == ty::i64) {
      named.push_back(it.v.i64);
    } else if (it.type == ty::text) {
      const std::string_view n = it.text_view();
      for (DestinationRecord* r = d->destinations; r; r = r->next)
        if (wzsteqn(r->name, r->name_length, n.data(), size32(n.size())) == 1) {
          named.push_back(r->id);
          name_found = true;
          // A name picks the first destination that bears it, but when leaving out, all
          // destinations of that name must be collected.
          if (!leave_out) break;
        }
    } else if (it.type == ty::list) {
      for (uint16_t i = 0; i < it.v.counted.len; ++i) named.push_back(it.p.items[i].v.i64);
    }
  }
  std::vector<int64_t> ids;
  if (leave_out) {
    // The subset is turned round: with destinations 1, 2 and 3, leaving out 2 gives 1 and 3.
    for (DestinationRecord* r = d->destinations; r; r = r->next)
      if (std::find(named.begin(), named.end(), r->id) == named.end()) ids.push_back(r->id);
  } else {
    ids = named;
  }
  // The subset has room for a fixed number of ids: a longer one is refused whole.
  if (ids.size() > static_cast<size_t>(kSubsetMax)) {
    host_log_error("A destination subset names " + std::to_string(ids.size()) + " destinations; at most " +
                   std::to_string(kSubsetMax) + " can be named.");
    return st::bad_item;
  }
  d->subset_count = size32(ids.size());
  std::copy(ids.begin(), ids.end(), d->subset);
  if (warn && !name_found) xpmlog(580, 18);
  return 0;
}

namespace {
// Lowers the count of every matching counted entry in one list, stopping at 0.
void count_down(SelectionList* list, const OutputPathNode* path, const ProcedureName* procedure) {
  if (!list || !list->any_counted) return;
  for (SelectionEntry* e = list->first; e; e = e->next)
    if (e->path && (e->path->flags & pathflag::counted) && yoleqp(e->path, path, 0, procedure, 0) == 1 &&
        e->path->count > 0)
      --e->path->count;
}
}  // namespace

// Each destination's list and the overall list keep their own counts, so one output can lower
// several of them.
void yolcsel(Object* server, const OutputPathNode* path, const ProcedureName* procedure) {
  if (!server || !path) return;
  ServerData* sd = server_data(server);
  for (DestinationRecord* r = sd->destinations; r; r = r->next) count_down(&r->list, path, procedure);
  count_down(&sd->overall, path, procedure);
}
