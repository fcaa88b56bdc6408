// YOL.OS_MANAGER `persist` (326 a template, 520 a link): the item goes into the
// first store of the path that may be written.
#include "yol/stores/template_stores.h"

#include <algorithm>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/os_manager.h"
#include "yol/persist/property_bags.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "yol/stores/template_lookup.h"

namespace {
// Stores one template or link. osm_persist turns the item list into a PersistRequest, takes the
// lock, and offers the request to one named store or to the path's entries in turn. Each try
// builds its item path, opens the levels, writes the content and ends the transaction through
// close_levels; its Outcome tells the loop whether another store may follow. Success sends a
// notice while the entry is still open, and failure is logged from the last Outcome.
constexpr int32_t kMessages = 580;
constexpr int32_t kCheckValueMessage = 221;
constexpr int32_t kNotes = 139;
constexpr int32_t kWrittenNote = 5;

struct PersistRequest {
  bool link = false;
  std::string name;
  Object* object = nullptr;   // 326
  Object* strings = nullptr;  // 326
  std::string target;         // 520
  std::string label;
  std::string type_word;
  bool report = false;
  std::string library, member;
  // Set by the presence of the member item, even an empty one. It alone switches from the path to
  // a single store; a library without a member changes nothing.
  bool has_member = false;
  int32_t access = osaccess::update;
};

// How far a store got.
struct Outcome {
  Status status = 0;
  bool in_levels = false;  // the failure was in making the levels
  bool final = false;      // no further store is tried
  bool replaced = false;
};

// Step 1 for a template: its notes become the label; its type word names it.
void template_words(PersistRequest* r) {
  AttributeItem asks[2] = {item_of(attr::notes, ty::handle), item_of(attr::type_word, ty::text)};
  // Both attributes are asked for in one call and judged by their own item status, so a template
  // without notes still yields its type word.
  call_fixed(r->object, r->object->cls, sel::get_attrs, 2, asks);
  if (!failed(asks[0].status) && asks[0].type == ty::handle && asks[0].v.ptr)
    r->label = yolgstr_copy(r->strings, static_cast<StringHandle>(asks[0].v.ptr));
  if (!failed(asks[1].status) && asks[1].type == ty::text) r->type_word = std::string(asks[1].text_view());
  if (r->type_word.empty()) r->type_word = r->object->cls->layout->class_name;
}

Status read_request(int32_t selector, int32_t count, const AttributeItem* items, PersistRequest* r) {
  if (count < 4 || items[0].type != ty::text) return st::bad_item;
  r->link = selector == sel::persist_link;
  r->name = std::string(items[0].text_view());
  if (r->link) {
    r->target = std::string(osm_item_text(items[1]));
    r->label = std::string(osm_item_text(items[2]));
    r->type_word = "LINK";
  } else {
    // template_words dereferences the object, so a null one has to be turned away here.
    if (items[1].type != ty::object || !items[1].v.obj) return st::bad_item;
    r->object = items[1].v.obj;
    r->strings = items[2].type == ty::object ? items[2].v.obj : nullptr;
  }
  r->report = osm_item_int(items[3]) != 0;
  for (int32_t i = 4; i < count; ++i) {
    if (items[i].id == attr::library) r->library = std::string(osm_item_text(items[i]));
    if (items[i].id == attr::member) r->member = std::string(osm_item_text(items[i])), r->has_member = true;
    if (items[i].id == attr::access) r->access = osm_item_int(items[i]);
  }
  if (!r->link) template_words(r);
  return 0;
}

// The check value, when the session asks for one (2022 answers it).
uint32_t check_value(Object* self, OsManagerData* d, const std::string& name) {
  if (!d->yol.options || !(*d->yol.options & sessopt::verify_generate)) return 0;
  AttributeItem items[2] = {item_text(attr::positional, name), item_i32(attr::positional, 0)};
  if (failed(send(self, sel::check_value, items))) {
    // A failed check value does not stop the write: the message is logged and 0 goes on, the same
    // value as for a session that asks for none.
    xpmlog(kMessages, kCheckValueMessage);
    return 0;
  }
  return static_cast<uint32_t>(items[1].v.i32);
}

// The template's members: "_type_" here, "_def_" and "_strings_" by the template.
Outcome write_template(const PersistRequest& r, IsHandle dir) {
  Outcome o;
  IsHandle type = 0;
  o.status =
      xysopen(dir, &type, kTypeMember, sizeof kTypeMember - 1, nullptr, is_kind::member, is_access::write_new, nullptr);
  if (!failed(o.status)) {
    o.status = yolstob(type, r.object, nullptr);
    // The member is closed even when writing it failed. The close status counts only if the write
    // succeeded, so the first failure is the one kept.
    Status c = xysclos(type, 0);
    if (!failed(o.status)) o.status = c;
  }
  if (failed(o.status)) {
    o.final = true;
    return o;
  }
  AttributeItem items[2] = {item_stream(attr::positional, dir), item_obj(attr::positional, r.strings)};
  // A failure here leaves final unset, so unlike a failed _type_ member it lets the next store be
  // tried.
  o.status = send(r.object, sel::persist, items);
  return o;
}

// Step 5 in one store whose entry is open for writing, and step 6.
Outcome write_in(OsManagerData* d, PathEntry* e, const PersistRequest& r, uint32_t check) {
  Outcome o;
  std::string path, target;
  o.status = template_item_path(r.name, e->separator, &path);
  if (r.link && !failed(o.status)) o.status = template_item_path(r.target, e->separator, &target);
  LevelChain chain;
  const uint32_t trace = d->yol.trace ? *d->yol.trace : 0;
  const LevelSpec spec{r.link, r.label, check, (trace & trace::template_proc) != 0};
  if (!failed(o.status)) o.status = open_levels(e, path, r.name, spec, &chain, &o.replaced);
  // open_levels has already undone its own work when it fails, so this return skips close_levels.
  if (failed(o.status)) {
    o.in_levels = true;
    return o;
  }
  Outcome w;
  if (r.link)
    w.status = xyswrit(chain.item, "*S", size32(target.size()), target.data());
  else
    w = write_template(r, chain.item);
  w.replaced = o.replaced;
  // Runs after a failed write too, since it ends the store's transaction; the false flag then
  // drops the new copy. A failed close turns a good write into a failure, and the next store gets
  // its turn.
  Status c = close_levels(&chain, !failed(w.status));
  if (!failed(w.status) && failed(c)) w.status = c;
  return w;
}

// Step 7: where it went.
void tell(const PersistRequest& r, const PathEntry& e) {
  const std::string library = r.has_member ? r.library : osm_entry_library(e);
  const std::string member = r.has_member ? r.member : osm_entry_member(e);
  send_store_notice(library, member, r.name, storenotice::written, false);
  if (r.report) xpmlog(kNotes, kWrittenNote, {r.type_word, r.name, osm_padded_library(e), osm_entry_member(e)});
}

// Step 8: written nowhere.
Status not_written(const PersistRequest& r, const Outcome& last) {
  if (failed(last.status)) {
    if (last.in_levels)
      host_log_write(host_status_text(last.status));
    else
      xprrlog(0, last.status);
  }
  wrmksub({r.name});
  return osmst::not_written;
}

// Steps 3 to 6 over the stores; the entry that took the item, or null.
PathEntry* write_somewhere(Object* self, OsManagerData* d, const PersistRequest& r, PathEntry* only, Outcome* o) {
  // The value is asked for by name and not by store, so one call before the loop serves every try
  // and message 221 is not repeated for each store.
  const uint32_t check = r.link ? 0 : check_value(self, d, r.name);
  for (PathEntry* e = only ? only : d->first; e; e = only ? nullptr : e->next) {
    *o = Outcome{};
    // Example: of three stores the first cannot be written, the second fails in open_levels and
    // the third takes the item. The outcome starts fresh each time, so the third's is left at the
    // end; had it failed too, its status alone would be reported.
    if (failed(o->status = osm_ensure_writable(e))) continue;
    *o = write_in(d, e, r, check);
    if (!failed(o->status)) return e;
    if (o->final) break;
  }
  return nullptr;
}
}  // namespace

Status osm_persist(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard traced(self, context, selector);
  PersistRequest r;
  Status s = read_request(selector, count, items, &r);
  if (failed(s)) return s;
  if (r.name.empty() || (r.link && r.target.empty())) {
    wrmksub({r.name});
    return osmst::not_written;
  }
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  PathEntry only{};
  Outcome o;
  PathEntry* took = nullptr;
  if (r.has_member) {
    o.status = osm_fill_entry(&only, r.library, r.member, r.access, '.');
    if (!failed(o.status)) {
      osm_close_stores(d);
      o.status = osm_open_entry(&only, true);
    }
    if (!failed(o.status)) took = write_somewhere(self, d, r, &only, &o);
  } else {
    took = write_somewhere(self, d, r, nullptr, &o);
  }
  // took may point at the local entry, so its names are read before that entry is closed.
  if (took) tell(r, *took);
  osm_close_entry(&only, 1);
  if (!took) return not_written(r, o);
  const bool tracing = d->yol.trace && (*d->yol.trace & trace::template_proc);
  // A replacement is told apart from a new item only while template tracing is on; otherwise both
  // answer 0.
  return o.replaced && tracing ? osmst::replaced : 0;
}
