// YOL.OS_MANAGER `restore` (163): a template found by name along the path,
// links followed, restored objects cached, shipped templates verified.
#include "yol/stores/template_lookup.h"

#include <algorithm>
#include <cstring>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "yol/include/control_blocks.h"
#include "yol/paths/item_store_names.h"
#include "yol/stores/os_manager.h"
#include "yol/persist/property_bags.h"
#include "yol/include/string_services.h"
#include "hostcm/tagged_cursor.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kDepthMessage = 203;
constexpr int32_t kVerifyMessage = 220;
constexpr int32_t kDamagedMessage = 237;
constexpr int32_t kDamagedStoreMessage = 238;
constexpr int16_t kNotesItem = -616;

// One lookup: what restore's items give and what the search has found.
struct Lookup {
  Object* self;
  OsManagerData* d;
  Object* strings;  // the caller's string manager
  Object* cache;    // given by the caller, or made by this lookup
  bool made_cache = false;
  int16_t cache_id = 0;  // the id of the caller's cache item, handed on
  int32_t depth = 0;
  PathEntry* last = nullptr;  // the last entry looked at
  Object* result = nullptr;
};

// The restore items from item 4 on.
struct RestoreOptions {
  std::string_view library, member;
  bool has_member = false;
  char* library_out = nullptr;
  char* member_out = nullptr;
};

RestoreOptions read_options(int32_t count, const AttributeItem* items) {
  RestoreOptions o;
  for (int32_t i = 4; i < count; ++i) {
    const AttributeItem& it = items[i];
    if (it.id == attr::library) o.library = osm_item_text(it);
    if (it.id == attr::member) o.member = osm_item_text(it), o.has_member = true;
    if (it.id == attr::library_out && it.type == ty::pointer) o.library_out = static_cast<char*>(it.v.ptr);
    if (it.id == attr::member_out && it.type == ty::pointer) o.member_out = static_cast<char*>(it.v.ptr);
  }
  return o;
}

bool not_found(Status s) { return status_is(s, is_st::no_library) || status_is(s, is_st::not_found); }

// The manager's scratch buffer, at least size bytes; null when out of memory.
char* scratch(Object* self, OsManagerData* d, int32_t size) {
  if (d->scratch_size >= size) return d->scratch;
  auto* fresh = static_cast<char*>(pool_alloc(self->pool, size));
  if (!fresh) return nullptr;
  pool_free(self->pool, d->scratch);
  d->scratch = fresh;
  d->scratch_size = size;
  return fresh;
}

// A shipped template proves itself unchanged by the check value in its item
// record; out of memory counts as a failed verification.
bool verified(Lookup& L, const std::string& name, const StoreInfo& info) {
  uint32_t stored = 0;
  bool has_value = item_record_check_value(info.info, info.info_length, &stored);
  const auto n = size32(name.size());
  char* buffer = scratch(L.self, L.d, n + 5);
  if (!buffer || !has_value) return false;
  std::memcpy(buffer, name.data(), name.size());
  const uint32_t* table = L.d->yol.session ? L.d->yol.session->crc_table : nullptr;
  uint32_t computed = template_check_value(table, std::string_view(buffer, name.size()));
  return computed == 0 || computed == stored;
}

// Step 8: verification under the session options; false when the object is dropped.
bool keep_after_verification(Lookup& L, StringHandle name, const StoreInfo& info) {
  const uint32_t options = L.d->yol.options ? *L.d->yol.options : 0;
  if (!(options & (sessopt::verify_warn | sessopt::verify_error))) return true;
  std::string text = yolgstr_copy(L.strings, name);
  if (verified(L, text, info)) return true;
  const bool drop = options & sessopt::verify_error;
  xpmlog(kMessages, kVerifyMessage, {drop ? "1" : "2", text});
  return !drop;
}

// Step 7: the directory's label becomes the object's notes when templates are
// restored for editing.
Status give_notes(Lookup& L, Object* object, const StoreInfo& info) {
  const uint32_t trace = L.d->yol.trace ? *L.d->yol.trace : 0;
  if (info.label_length <= 0 || !(trace & trace::edit_restore)) return 0;
  AttributeItem notes = item_of(kNotesItem, ty::handle);
  notes.v.ptr = yolstxt(L.strings, info.label, info.label_length);
  return call_fixed(object, object->cls, sel::set_attrs, 1, &notes);
}

// Creates the object that "_type_" names, in the cache's pool.
Status create_object(Lookup& L, IsHandle dir, Object** object) {
  *object = nullptr;
  OpenRecord r{};
  IsHandle type = 0;
  Status s = xysopen(dir, &type, kTypeMember, sizeof kTypeMember - 1, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &r);
  // A folder has no "_type_": that is no template, rather than no such name.
  if (status_is(s, is_st::not_found)) return is_st::wrong_kind;
  if (failed(s)) return s;
  if (!L.cache) {
    s = restore_cache_new(L.self->pool ? L.self->pool->owner : nullptr, &L.cache);
    L.made_cache = !failed(s);
  }
  if (!failed(s)) {
    TaggedCursor cursor(r.buffer, r.length);
    s = yolrsob(&cursor, L.cache->pool, object, nullptr, nullptr, L.self);
  }
  xysclos(type, 0);
  return s;
}

// Step 6 on: the template's directory restored into an object. A failed
// restore, or a verification that drops the object, takes the name out of the
// cache; the object stays the cache's.
Status restore_directory(Lookup& L, StringHandle name, PathEntry* e, const std::string& path) {
  IsHandle dir = 0;
  Status s = xysopen(e->store, &dir, path.data(), size32(path.size()), nullptr, is_kind::directory,
                     is_access::read, nullptr);
  if (failed(s)) return s;
  Object* object = nullptr;
  s = create_object(L, dir, &object);
  if (!failed(s) && object) s = restore_cache_add(L.cache, name, object);
  if (!failed(s) && object) {
    AttributeItem items[4] = {item_stream(attr::positional, dir), item_obj(attr::positional, L.strings), item_obj(attr::positional, L.self),
                              item_obj(L.cache_id, L.cache)};
    s = send(object, sel::restore, items);
    if (failed(s)) restore_cache_forget(L.cache, name);
    // A stored template that cannot be read is named with its store; the
    // step goes on without it.
    if (status_is(s, st::stream_unreadable))
      xpmlog(kMessages, kDamagedMessage,
             {yolgstr_copy(L.strings, name), osm_entry_library(*e), osm_entry_member(*e)});
  }
  if (failed(s) || !object) {
    xysclos(dir, 0);
    return s;
  }
  StoreInfo info{};
  if (failed(xysinfo(dir, &info, nullptr, -1, 0, 0x28))) info = StoreInfo{};
  s = give_notes(L, object, info);
  if (failed(s) || keep_after_verification(L, name, info))
    L.result = object;
  else
    restore_cache_forget(L.cache, name);
  xysclos(dir, 0);
  return s;
}

Status lookup(Lookup& L, StringHandle name, PathEntry* only);

// Step 5: a link is followed through the whole path; the object is cached
// under the link's own name too.
Status follow_link(Lookup& L, StringHandle name, PathEntry* e, const StoreInfo& info) {
  std::string target(info.target ? info.target : "", static_cast<size_t>(std::max(info.target_length, 0)));
  if (!target.empty() && (target.front() == '\\' || target.front() == e->separator)) target.erase(0, 1);
  std::replace(target.begin(), target.end(), '\\', e->separator);
  StringHandle to = yolstxt(L.strings, target.data(), size32(target.size()));
  if (!to) return 0;
  PathEntry* looked_at = L.last;
  Status s = lookup(L, to, nullptr);
  L.last = looked_at;
  if (L.result && L.cache) {
    Status c = restore_cache_add(L.cache, name, L.result);
    if (!failed(s)) s = c;
  }
  return s;
}

// Whether a store that would not open is simply not there (or not for
// templates, or not to be read by this session), rather than damaged.
bool store_absent(Status s) {
  return not_found(s) || status_is(s, osmst::store_not_found) || status_is(s, is_st::access) ||
         status_is(s, osmst::not_template_store);
}

// The next entry from e on whose store is open or opens for reading. A store
// that is there but cannot be read is an ERROR naming it, once: a template it
// may hold is not silently taken to be absent. The lookup goes on past it.
PathEntry* readable(PathEntry* e) {
  for (; e; e = e->next) {
    const Status s = osm_ensure_readable(e);
    if (!failed(s)) return e;
    if (store_absent(s) || e->damage_told) continue;
    e->damage_told = true;
    xpmlog(kMessages, kDamagedStoreMessage, {osm_shown_library(*e), osm_entry_member(*e)});
  }
  return nullptr;
}

Status lookup(Lookup& L, StringHandle name, PathEntry* only) {
  Status s = 0;
  const std::string text = yolgstr_copy(L.strings, name, &s);
  PathEntry* e = only ? only : L.d->first;
  for (;;) {
    if (++L.depth >= kPathDepthLimit) return 0;
    if (!only && !(e = readable(e))) return 0;
    L.last = e;
    if (text.empty()) return 0;
    std::string path;
    if (failed(s = template_item_path(text, e->separator, &path))) return s;
    StoreInfo info{};
    s = xysinfo(e->store, &info, path.data(), size32(path.size()), 0, 0x12);
    if (failed(s) && not_found(s) && !only && e->next) {
      e = e->next;
      continue;
    }
    if (failed(s)) return s;
    if (info.kind == is_kind::link) return follow_link(L, name, e, info);
    return info.kind == is_kind::directory ? restore_directory(L, name, e, path) : 0;
  }
}

// Step 9: where the lookup ended, into the caller's buffers (an int16 length,
// then 8 resp. 32 characters); a blank library is filled in with the default.
void report_store(Lookup& L, const RestoreOptions& o) {
  if (!L.last || (!o.library_out && !o.member_out)) return;
  std::string library = osm_entry_library(*L.last);
  if (library.empty()) {
    library = osm_shown_library(*L.last);
    std::memset(L.last->library, ' ', sizeof L.last->library);
    std::memcpy(L.last->library, library.data(), std::min(library.size(), sizeof L.last->library));
  }
  const std::string member = osm_entry_member(*L.last);
  auto put = [](char* out, const std::string& text, size_t limit) {
    const auto n = static_cast<int16_t>(std::min(text.size(), limit));
    std::memcpy(out, &n, sizeof n);
    std::memcpy(out + sizeof n, text.data(), static_cast<size_t>(n));
  };
  if (o.library_out) put(o.library_out, library, kPathLibraryLength);
  if (o.member_out) put(o.member_out, member, kPathMemberLength);
}

// The lookup, in the one store of items 305/306 when they name one.
Status run_lookup(Lookup& L, StringHandle name, const RestoreOptions& o) {
  PathEntry only{};
  if (o.has_member) {
    if (failed(osm_fill_entry(&only, o.library, o.member, osaccess::read, '.'))) return 0;
    osm_close_stores(L.d);
    if (failed(osm_open_entry(&only, false))) return 0;
  }
  Status s = lookup(L, name, o.has_member ? &only : nullptr);
  report_store(L, o);
  osm_close_entry(&only, 0);
  return s;
}

// Step 4: no object. The name goes with the status.
Status nothing_restored(Lookup& L, StringHandle name, Status s) {
  std::string text = yolgstr_copy(L.strings, name);
  if (L.depth >= kPathDepthLimit) xpmlog(kMessages, kDepthMessage, {text});
  if (failed(s) && !status_is(s, is_st::not_found)) xprrlog(0, s);
  wrmksub({text});
  return osmst::not_restored;
}

StringHandle name_of(const AttributeItem& item, Object* strings) {
  if (item.type == ty::handle) return static_cast<StringHandle>(item.v.ptr);
  if (item.type != ty::text) return nullptr;
  return yolstxt(strings, item.p.text, item.v.counted.len);
}
}  // namespace

Status osm_restore(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard traced(self, context, selector);
  if (count < 4) return st::bad_item;
  Lookup L{self, data_of<OsManagerData>(self, context), items[1].type == ty::object ? items[1].v.obj : nullptr,
           items[2].type == ty::object ? items[2].v.obj : nullptr};
  L.cache_id = items[2].id;
  const StringHandle name = name_of(items[0], L.strings);
  if (L.cache && name) {
    Object* cached = nullptr;
    Status s = restore_cache_find(L.cache, name, &cached);
    if (cached) {
      items[3] = item_obj(attr::positional, cached);
      return s;
    }
  }
  Status s = 0;
  {
    OsmLock lock(L.d);
    if (failed(lock.status())) return lock.status();
    if (name) s = run_lookup(L, name, read_options(count, items));
  }
  if (!L.result && L.made_cache) xmpoold(restore_cache_release(L.cache, nullptr));
  items[3] = item_obj(attr::positional, L.result);
  return L.result ? s : nothing_restored(L, name, s);
}
