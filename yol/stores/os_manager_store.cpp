// The path entries of YOL.OS_MANAGER and the opening of an entry's store with
// the store-type marker; the manager's lock.
#include <algorithm>
#include <cstring>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "yol/stores/os_manager.h"
#include "yol/strings/string_methods.h"

namespace {
// Makes and frees path entries, opens their stores on demand and implements the manager's lock. An
// open runs from osm_ensure_readable or osm_ensure_writable to osm_open_entry, which picks the
// mode and calls open_store; that does the host's open and then marks a new store or checks an
// existing one. An entry has a single handle for reading and writing, so going from reading to
// writing closes the store and opens it again. Failures that concern the store itself carry its
// path as substitution.
constexpr int32_t kReadAccess = is_access::read;
constexpr int32_t kWholeRead = is_access::read | is_access::whole;

// The fields are blank-padded and have no terminating null, so the size is needed: "AB" and six
// blanks give "AB", and an all-blank field gives "".
std::string trimmed(const char* field, size_t size) {
  std::string s(field, size);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string default_library() {
  char lib[kPathLibraryLength];
  if (failed(xhldflb(lib))) return {};
  return trimmed(lib, sizeof lib);
}

// The statuses of a failed open that name the store get its path attached.
Status with_path(Status s, const std::string& path) {
  if (status_is(s, is_st::not_found)) s = osmst::store_not_found;
  if (status_is(s, is_st::access) || status_is(s, is_st::no_library) || status_is(s, osmst::store_not_found) ||
      status_is(s, osmst::not_template_store))
    wrmksub({path});
  return s;
}

// The member "_storetype_" holding one int32 2.
Status write_store_type(IsHandle store) {
  IsHandle m = 0;
  Status s = xysopen(store, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member,
                     is_access::write_new, nullptr);
  if (failed(s)) return s;
  s = xyswrit(m, "i", kTemplateStoreType);
  // The member is closed even when the write failed; the write's status then takes precedence over
  // that of the closing.
  Status c = xysclos(m, 1);
  return failed(s) ? s : c;
}

// Step 8 of an open: the store must carry the marker. A store opened for
// update that has no "_storetype_" gets it, but only when its information
// block does not mark it as a store of another kind.
Status check_store_type(IsHandle store, const OpenRecord& record, int32_t mode) {
  // A store without an information block passes this test and is judged by its member alone.
  if (!osm_marker_matches(record.info, record.info_length)) return osmst::not_template_store;
  OpenRecord member{};
  IsHandle m = 0;
  Status s =
      xysopen(store, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member, kWholeRead, &member);
  if (failed(s)) {
    // Only a member that is truly absent, in a store open for update, is supplied. When reading,
    // or after another kind of failure, the store is refused.
    if (!status_is(s, is_st::not_found) || mode != is_access::update) return osmst::not_template_store;
    return write_store_type(store);
  }
  int32_t value = 0;
  bool ok = member.length >= 4 && !failed(xysread(m, "i", &value)) && value == kTemplateStoreType;
  xysclos(m, 0);
  return ok ? 0 : osmst::not_template_store;
}

int32_t write_mode(const PathEntry& e) {
  // The first open for writing of a WRITE entry starts a new store; later ones update it, so what
  // was written before is kept. Opens for reading count as well: a WRITE entry read first has a
  // count of 1 and is then opened for update.
  return e.access == osaccess::write && e.write_count == 0 ? is_access::write_new : is_access::update;
}

// Steps 4 to 8 of an open: the host's open (and the second one that makes an
// absent store for update), then the marker.
Status open_store(PathEntry* e, const std::string& path, int32_t mode) {
  OpenRecord record{};
  // An open for writing hands the marker to the host as the information block.
  if (mode != is_access::read) {
    record.info = kTemplateStoreMarker;
    record.info_length = sizeof kTemplateStoreMarker;
  }
  const int32_t flags = mode == is_access::read ? 0 : is_access::no_create;
  const auto length = size32(path.size());
  Status s = xysopen(0, &e->store, path.data(), length, nullptr, is_kind::store, mode | flags, &record);
  // A store that is there but damaged says so, whatever the entry's access.
  if (failed(s)) return e->access != mode && !status_is(s, is_st::io_failed) ? is_st::access : s;
  if (e->access == osaccess::write) ++e->write_count;
  bool created = mode == is_access::write_new;
  // An absent store is reported with a status that does not count as failed, so it needs its own
  // test after the one above. Only update mode goes on to make the store, by a second open in mode
  // write new.
  if (status_is(s, is_st::store_absent)) {
    if (mode != is_access::update) return e->access == mode ? is_st::update_refused : is_st::access;
    s = xysopen(0, &e->store, path.data(), length, nullptr, is_kind::store, is_access::write_new | flags, &record);
    if (failed(s)) return s;
    created = true;
  }
  // A store just made has no "_storetype_" yet, so the member is written instead of checked.
  return created ? write_store_type(e->store) : check_store_type(e->store, record, mode);
}
}  // namespace

// ---- the lock ----

OsmLock::OsmLock(OsManagerData* d) {
  if (!d || !d->lock_live) {
    status_ = st::make(0x80000001u);
    return;
  }
  // The status stays 0 and `lock_` stays null, so the destructor leaves the lock to the outer
  // scope that took it. This lets a method send another method of the same manager.
  if (status_is(wtstid(&d->lock), st::lock_held)) return;
  status_ = vtsgt(&d->lock);
  if (!failed(status_)) lock_ = &d->lock;
}

OsmLock::~OsmLock() {
  if (lock_) vtsfr(lock_);
}

OsManagerData* osm_data(Object* manager) { return static_cast<OsManagerData*>(obj_data(manager, manager->cls)); }

// ---- entries ----

Status osm_fill_entry(PathEntry* e, std::string_view library, std::string_view member, int32_t access, char separator) {
  std::memset(e, 0, sizeof *e);
  if (member.empty() || member.size() > kPathMemberLength) {
    wrmksub({std::string(member)});
    return lib_st::bad_name;
  }
  library = library.substr(0, kPathLibraryLength);
  // The field is filled with blanks before the copy, so "AB" is stored as "AB" and six blanks. A
  // library name longer than 8 characters is cut without a failure.
  std::memset(e->library, ' ', sizeof e->library);
  std::memcpy(e->library, library.data(), library.size());
  e->member_length = static_cast<int16_t>(member.size());
  std::memcpy(e->member, member.data(), member.size());
  e->access = access;
  e->open_mode = is_access::read;
  e->separator = separator ? separator : '.';
  return 0;
}

Status osm_new_entry(Object* manager, const PathEntry& model, PathEntry** out) {
  *out = static_cast<PathEntry*>(pool_alloc(manager->pool, sizeof(PathEntry)));
  if (!*out) return st::out_of_memory;
  **out = model;
  (*out)->next = nullptr;
  (*out)->store = 0;
  return 0;
}

Status osm_free_entry(Object* manager, PathEntry* e) {
  Status s = osm_close_entry(e, 1);
  if (failed(s)) xprrlog(0, s);
  pool_free(manager->pool, e);
  return s;
}

Status osm_free_chain(Object* manager, PathEntry* first) {
  Status last = 0;
  while (first) {
    // The link is read before the entry goes back to the pool. A failed closing does not stop the
    // loop, so the whole chain is freed in any case.
    PathEntry* next = first->next;
    Status s = osm_free_entry(manager, first);
    if (failed(s)) last = s;
    first = next;
  }
  return last;
}

Status osm_close_stores(OsManagerData* d) {
  Status last = 0;
  for (PathEntry* e = d->first; e; e = e->next) {
    Status s = osm_close_entry(e, 1);
    if (failed(s)) {
      xprrlog(0, s);
      last = s;
    }
  }
  return last;
}

std::string osm_entry_library(const PathEntry& e) { return trimmed(e.library, sizeof e.library); }

std::string osm_shown_library(const PathEntry& e) {
  std::string lib = osm_entry_library(e);
  return lib.empty() ? default_library() : lib;
}

std::string osm_padded_library(const PathEntry& e) {
  std::string lib = osm_shown_library(e);
  lib.resize(kPathLibraryLength, ' ');
  return lib;
}

std::string osm_entry_member(const PathEntry& e) {
  // The clamp keeps the read inside the 32-byte field whatever the stored length says.
  return std::string(e.member, static_cast<size_t>(std::clamp<int16_t>(e.member_length, 0, kPathMemberLength)));
}

Status osm_store_path(const PathEntry& e, std::string* path) {
  std::string lib = osm_entry_library(e);
  if (lib.empty()) {
    char dflt[kPathLibraryLength];
    // Unlike osm_shown_library, which shows an empty name when the default library cannot be
    // found, this returns the failure, since a path without a library could not be opened.
    if (Status s = xhldflb(dflt); failed(s)) return s;
    lib = trimmed(dflt, sizeof dflt);
  }
  *path = lib + "." + osm_entry_member(e);
  return 0;
}

const char* osm_access_text(int32_t access) {
  if (access == osaccess::read) return "READ";
  if (access == osaccess::write) return "WRITE";
  return "UPDATE";
}

bool osm_marker_matches(const void* info, int32_t length) {
  // No block at all counts as a match, so callers that need proof must look at "_storetype_" too.
  // A shorter block is compared over its own length: F0 0D alone matches.
  if (!info || length <= 0) return true;
  return std::memcmp(info, kTemplateStoreMarker, static_cast<size_t>(std::min(length, 4))) == 0;
}

// ---- opening ----

Status osm_open_entry(PathEntry* e, bool for_writing) {
  std::string path;
  Status s = osm_store_path(*e, &path);
  if (failed(s)) return s;
  // A READ entry is refused before the close below, so a store it has open for reading stays open.
  if (for_writing && e->access == osaccess::read) return with_path(is_st::access, path);
  // The open overwrites the handle, so one still held must be closed first.
  osm_close_entry(e, 0);
  const int32_t mode = for_writing ? write_mode(*e) : kReadAccess;
  e->open_mode = mode;
  s = open_store(e, path, mode);
  if (failed(s)) {
    // The host's open may have succeeded and the marker check failed. Closing here clears the
    // handle, so that osm_ensure_readable does not take the refused store for a usable one.
    osm_close_entry(e, 1);
    return with_path(s, path);
  }
  return 0;
}

Status osm_ensure_readable(PathEntry* e) { return e->store ? 0 : osm_open_entry(e, false); }

Status osm_ensure_writable(PathEntry* e) {
  // Both tests are needed: `open_mode` is set before the open is tried and keeps its value after a
  // failure or a close, so it means something only while `store` is set.
  return e->store && e->open_mode != is_access::read ? 0 : osm_open_entry(e, true);
}

Status osm_close_entry(PathEntry* e, int32_t mode) {
  if (!e->store) return 0;
  Status s = xysclos(e->store, mode);
  // The handle is cleared even when the closing fails, so it is not closed a second time.
  e->store = 0;
  return s;
}

// ---- items ----

int32_t osm_item_int(const AttributeItem& item) { return string_item_int(item); }

std::string_view osm_item_text(const AttributeItem& item) {
  return item.type == ty::text ? item.text_view() : std::string_view();
}
