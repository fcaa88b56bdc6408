// The server's destination and connection records: registering (connect),
// unregistering (disconnect), making an adapter in a host context of its own
// (new_oda), and finding a destination by id or name.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/core/graphics_switch.h"
#include "yol/output/server/server_internal.h"

namespace {
// Null when the session has no option word, so callers test the pointer before they set or clear
// kind bits.
uint32_t* session_options(ServerData* d) { return d->base.options; }

// Destinations and connections share one free list, which server_disconnect fills. The server's
// pool is asked only when that list is empty, and the result may be null.
DestinationRecord* take_record(Object* server, ServerData* d) {
  DestinationRecord* r = d->free_records;
  if (r) {
    d->free_records = r->next;
    // A recycled record still holds its former name, kind and list fields, so it is wiped before
    // use.
    std::memset(r, 0, sizeof *r);
    return r;
  }
  return static_cast<DestinationRecord*>(pool_alloc(server_pool(server), sizeof(DestinationRecord)));
}

// Lists keep the first record's previous pointing at the last one.
void append(DestinationRecord** head, DestinationRecord* r, bool at_front) {
  DestinationRecord* first = *head;
  if (!first) {
    // A lone record is its own last, which keeps first->previous usable for the next append
    // without a walk.
    r->next = nullptr;
    r->previous = r;
    *head = r;
    return;
  }
  if (at_front) {
    r->next = first;
    // The new head takes over the pointer to the last record. Putting C before A, B gives
    // C.previous = B and A.previous = C, while B.next stays null.
    r->previous = first->previous;
    first->previous = r;
    *head = r;
    return;
  }
  DestinationRecord* last = first->previous;
  last->next = r;
  r->previous = last;
  r->next = nullptr;
  first->previous = r;
}

// r must be on this list. Both its links are cleared at the end, so a caller walking the list has
// to save r->next beforehand.
void unlink(DestinationRecord** head, DestinationRecord* r) {
  DestinationRecord* first = *head;
  if (r == first) {
    *head = r->next;
    // The head's previous is the last record, so the new head inherits it. With a single record
    // the list simply becomes empty.
    if (r->next) r->next->previous = r->previous;
  } else {
    r->previous->next = r->next;
    if (r->next)
      r->next->previous = r->previous;
    else
      first->previous = r->previous;
  }
  r->next = r->previous = nullptr;
}

// Closer that server_new_oda registers with the adapter's context. The reference is unlinked
// before the delete call, and an empty reference means there is nothing left to delete.
void end_adapter_context(TaskContext* context, int32_t handle) {
  auto* ref = static_cast<ObjectRef*>(wtrsdata(context, handle));
  if (Object* adapter = ref ? ref->object : nullptr) {
    obj_ref_unlink(ref);
    call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
  }
}

// An object without a class or layout yields an empty package, which kind_from_package turns into
// 0.
std::string_view package_of(Object* o) {
  const ClassLayout* l = o && o->cls ? o->cls->layout : nullptr;
  return l ? std::string_view(l->package) : std::string_view{};
}
}  // namespace

// The view points into the record and its length comes from name_length, not from a terminator. It
// must not outlive the record's use, since take_record wipes recycled records.
std::string_view record_name(const DestinationRecord* r) {
  return std::string_view(r->name, static_cast<size_t>(r->name_length));
}

// Only the prefix is replaced and the rest is kept: MONOSPACE7 becomes LISTING7. The comparison is
// case-sensitive.
std::string display_name(std::string_view name) {
  if (name.size() >= 9 && name.substr(0, 9) == "MONOSPACE") return "LISTING" + std::string(name.substr(9));
  if (name == "DS") return "OUTPUT";
  return std::string(name);
}

// A nonzero id decides alone and the name is then ignored; id 0 selects by exact, case-sensitive
// name. With duplicate names the one nearest the front wins.
DestinationRecord* find_destination(ServerData* d, int64_t id, std::string_view name) {
  for (DestinationRecord* r = d->destinations; r; r = r->next) {
    if (id != 0 ? r->id == id : record_name(r) == name) return r;
  }
  return nullptr;
}

// Decides by the first letter, and by the second for D, M and P, ignoring case. A package starting
// DO is a document, any other D is file data; a lone M is a listing. The result is used as a bit
// mask, so 0 for an unknown package sets no option.
int32_t kind_from_package(std::string_view package) {
  if (package.empty()) return 0;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(package[0])));
  const char b = package.size() > 1 ? static_cast<char>(std::toupper(static_cast<unsigned char>(package[1]))) : 0;
  switch (a) {
    case 'D': return b == 'O' ? destkind::document : destkind::file_data;
    case 'F': return destkind::file_data;
    case 'H': return destkind::markup_html;
    case 'L': return destkind::layout;
    case 'M': return b == 'A' ? destkind::markup : b == 'E' ? destkind::measured : destkind::listing;
    case 'P': return b == 'M' ? destkind::markup : destkind::printer;
    case 'R': return destkind::rtf;
    default: return 0;
  }
}

YOL_METHOD(server_connect) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  Object* registering = in.at(0) ? in.at(0)->v.obj : nullptr;
  if (!registering) return st::bad_item;
  DestinationRecord* r = take_record(self, d);
  if (!r) {
    wrmksub({"SERVER", std::to_string(selector)});
    return servstatus::no_record;
  }
  // Incremented before use, so each registration gets a new number even when its record is
  // recycled.
  r->id = ++d->connection_counter;
  list_reset(&r->list);  // a new list follows the overall one: selection sense, ALL
  obj_ref_link(&r->adapter, registering);
  const bool destination = selector == sel::connect_oda;
  const bool at_front = destination && d->preference_state == -2;
  // Places rise along the list. If both counters stood at 0, front insertions would get -1, then
  // -2, and back insertions 1, then 2. Both lists draw on back_place, so one list's numbers may
  // have gaps.
  r->place = at_front ? --d->front_place : ++d->back_place;
  append(destination ? &d->destinations : &d->connections, r, at_front);
  ++d->records_changed;
  if (destination) {
    r->kind = kind_from_package(package_of(registering));
    if (uint32_t* options = session_options(d)) *options |= static_cast<uint32_t>(r->kind);
  } else if (d->preference_state == -1) {
    apply_preferences(self, d);
  }
  if (AttributeItem* id = in.at(1)) answer_i64(*id, r->id);
  if (AttributeItem* first = in.at(2)) answer_ptr(*first, d->destinations);
  if (AttributeItem* overall = in.at(3)) answer_ptr(*overall, &d->overall);
  return 0;
}

// Removes the records with the given id, or the whole list when the id is -1 or no item is passed.
// An id that matches nothing still returns 0.
YOL_METHOD(server_disconnect) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  const int64_t id = count > 0 ? items[0].v.i64 : -1;
  const bool destinations = selector == sel::disconnect_oda;
  if (!destinations) renew_static_graph(d, false);
  DestinationRecord** head = destinations ? &d->destinations : &d->connections;
  for (DestinationRecord* r = *head; r;) {
    // Saved first because unlink clears r->next and the free list then reuses it.
    DestinationRecord* next = r->next;
    if (id == -1 || r->id == id) {
      obj_ref_unlink(&r->adapter);
      r->id = 0;
      ++d->records_changed;
      r->context = nullptr;  // its closer ends it
      remove_entries(d, &r->list, nullptr);
      r->list.first = r->list.last_matched = nullptr;
      if (destinations) {
        int32_t same = 0;
        // r is still linked and counts itself, so 1 means it is the last of its kind. With two
        // HTML destinations the first removal counts 2 and keeps the option bit; the second counts
        // 1 and clears it.
        for (DestinationRecord* o = *head; o; o = o->next) same += o->kind == r->kind ? 1 : 0;
        if (same == 1 && session_options(d)) *session_options(d) &= ~static_cast<uint32_t>(r->kind);
        if (r->kind != destkind::internal_document && d->open_count > 0) --d->open_count;
      }
      unlink(head, r);
      r->next = d->free_records;
      d->free_records = r;
    }
    r = next;
  }
  return 0;
}

// Does nothing unless the session has the static graph option set and a graph exists.
void renew_static_graph(ServerData* d, bool at_run_end) {
  SessionControlBlock* b = d->base.session;
  if (!b || !(b->options & sessopt::static_graph) || !b->static_graph) return;
  const int32_t users = b->static_graph->use_count;
  if (at_run_end ? users != 0 : users == 1) return;
  yolgrph(b, grswitch::restart, sessopt::static_graph);
}

// Several destinations may refer to one context, so it ends only when no registered record names
// it. A closing destination must therefore drop its own reference first, as server_disconnect
// does.
void end_destination_context(ServerData* d, TaskContext* context) {
  if (!context) return;
  for (DestinationRecord* r = d->destinations; r; r = r->next)
    if (r->context == context) return;
  host_context_end(context);
}

// Builds the context first, then the adapter inside it, then the closer that ties their lifetimes.
// Each failure undoes what exists so far, in reverse order.
YOL_METHOD(server_new_oda) {
  TraceGuard trace(self, context, selector);
  ServerData* d = server_data(self);
  ServerLock lock(d);
  if (failed(lock.status())) return lock.status();
  Items in(count, items);
  const std::string_view package = in.at(0) ? in.at(0)->text_view() : std::string_view{};
  const std::string_view cls = in.at(1) ? in.at(1)->text_view() : std::string_view{};
  const std::string_view name = in.at(2) ? in.at(2)->text_view() : std::string_view{};
  if (package.empty() || cls.empty()) return servstatus::no_class;
  std::string context_name(name);
  TaskContext* parent = self->pool ? self->pool->owner : nullptr;
  char suffix[64];
  int32_t suffix_length = 0;
  if (parent && parent->session &&
      !failed(xytngp(parent->session, 2, "__EXECUTIVE_SUFFIX", 18, suffix, sizeof suffix - 1, &suffix_length)) &&
      suffix_length > 0)
    context_name += "_" + std::string(suffix, static_cast<size_t>(std::min(suffix_length, 31)));
  TaskContext* sub = nullptr;
  Status s = xytrcrt(parent, context_name.data(), size32(context_name.size()), 0, &sub);
  if (failed(s)) return s;
  // The adapter is told the plain name, while the context itself carries the suffixed one: HTML
  // with suffix AB runs in HTML_AB.
  AttributeItem extra[] = {item_i32(attr::separator, -1), item_text(attr::context_name, name)};
  AttributeItem placement = item_ptr(attr::task_context, sub);
  Object* adapter = nullptr;
  s = host_new_inst(package, cls, &adapter, &placement, 2, extra);
  if (failed(s)) {
    host_context_end(sub);
    return s;
  }
  // The end of the adapter's context deletes the adapter, unless it went first.
  auto* ref = static_cast<ObjectRef*>(pool_alloc(sub->pool, sizeof(ObjectRef)));
  int32_t handle = 0;
  if (!ref || failed(wtrscrt(sub, &handle, ref, end_adapter_context))) {
    // No closer is registered at this point, so ending the context would not delete the adapter;
    // it has to go explicitly, and before its context.
    call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
    host_context_end(sub);
    return st::out_of_memory;
  }
  obj_ref_link(ref, adapter);
  // A record that already refers to the adapter learns its context here, which is what
  // end_destination_context later checks.
  for (DestinationRecord* r = d->destinations; r; r = r->next)
    if (r->adapter.object == adapter) r->context = sub;
  if (AttributeItem* out = in.at(3)) answer_obj(*out, adapter);
  return 0;
}
