// YOL.OS_MANAGER `delete_tmpl` (521) and `new_template` (2720), and the store
// notices to the results window.
#include <algorithm>
#include <cstring>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/services/results.h"
#include "yol/stores/os_manager.h"
#include "yol/stores/template_lookup.h"
#include "yol/stores/template_stores.h"

namespace {
// Removes an item from a template store, makes a new store, and builds the binary record that
// announces either change. Both methods take the lock, work on a PathEntry, close the one they own
// and send a notice once a store has changed. When the work itself fails, the cause is logged here
// and the answer is st::reported. delete_somewhere walks the path or the single named store, and
// free_member changes the entry's member until it names no existing store.
constexpr int32_t kMessages = 580;
constexpr int32_t kNotDeletedMessage = 129;
constexpr int32_t kNotes = 139;
constexpr int32_t kDeletedNote = 6;
constexpr int32_t kMaxCounter = 99999;  // free member names tried by new_template

std::string padded(std::string text, size_t size) {
  text.resize(size, ' ');
  return text;
}

// ---- delete_tmpl ----

struct DeleteRequest {
  std::string name;
  bool report = false;
  std::string library, member;
  bool has_member = false;
};

// Steps 2 to 4: the first store that may be written and holds the name; the
// entry, or null with *status the last failure (not found when the stores
// that could be written did not hold it, 0 when none could be written).
PathEntry* delete_somewhere(OsManagerData* d, const DeleteRequest& r, PathEntry* only, Status* status) {
  *status = 0;
  for (PathEntry* e = only ? only : d->first; e; e = only ? nullptr : e->next) {
    // A store that cannot be written is passed over without touching *status, so it does not show
    // up in the report.
    if (failed(osm_ensure_writable(e))) continue;
    std::string path;
    Status s = template_item_path(r.name, e->separator, &path);
    if (!failed(s)) s = xysdel(e->store, path.data(), size32(path.size()), 0);
    if (!failed(s)) return e;
    *status = s;
    // Only not found leads on to the next entry. Any other failure stops the walk, so that no copy
    // further down the path is deleted in place of the one that failed.
    if (!status_is(s, is_st::not_found)) break;
  }
  return nullptr;
}

// Step 6: nothing deleted. The failure is reported here, once.
Status not_deleted(const DeleteRequest& r, Status s) {
  if (status_is(s, is_st::not_found)) {
    wrmksub({r.name});
    xprrlog(0, osmst::not_found_note);
  } else if (failed(s)) {
    xprrlog(0, s);
  }
  xpmlog(kMessages, kNotDeletedMessage, {r.name});
  return st::reported;
}

DeleteRequest read_delete(int32_t count, const AttributeItem* items) {
  DeleteRequest r;
  r.name = std::string(osm_item_text(items[0]));
  r.report = osm_item_int(items[1]) != 0;
  for (int32_t i = 2; i < count; ++i) {
    if (items[i].id == attr::library) r.library = std::string(osm_item_text(items[i]));
    if (items[i].id == attr::member) r.member = std::string(osm_item_text(items[i])), r.has_member = true;
  }
  return r;
}

// ---- new_template ----

// True when a store of that name exists (whatever its kind).
bool store_exists(const PathEntry& e) {
  std::string path;
  if (failed(osm_store_path(e, &path))) return false;
  IsHandle h = 0;
  if (failed(xysopen(0, &h, path.data(), size32(path.size()), nullptr, is_kind::store, is_access::read,
                     nullptr)))
    return false;
  xysclos(h, 0);
  return true;
}

// The member followed by a counter, cut so that both fit 32 characters.
std::string numbered(const std::string& member, int32_t counter) {
  const std::string digits = std::to_string(counter);
  // Example: with counter 100 a 32-character member is cut to 29 and becomes 32 again, while TMPL
  // and 7 simply give TMPL7.
  return member.substr(0, kPathMemberLength - digits.size()) + digits;
}

// Step 2 with item 664: the first member name whose store does not exist.
Status free_member(PathEntry* e, const std::string& library, const std::string& member) {
  // The plain name, filled in by the caller, is tested first. With WORK and WORK1 taken, the entry
  // is refilled as WORK1, then as WORK2, and the loop ends with it naming WORK2. Each try numbers
  // the original member, so digits do not pile up. The name with counter 99999 is the last one
  // tested.
  for (int32_t counter = 1; store_exists(*e); ++counter) {
    if (counter > kMaxCounter) {
      wrmksub({member});
      return lib_st::member_exists;
    }
    Status s = osm_fill_entry(e, library, numbered(member, counter), osaccess::write, '.');
    if (failed(s)) return s;
  }
  return 0;
}
}  // namespace

std::vector<uint8_t> store_item_message(std::string_view library, std::string_view member, std::string_view name,
                                        bool new_store) {
  const size_t n = new_store ? 0 : name.size();
  // The zero fill supplies the gap at 42, the terminator and the tail. A nine-character name gives
  // 62 bytes, with the name at 48 to 56 and zeros at 57 to 61.
  std::vector<uint8_t> r(new_store ? 52 : 53 + n, 0);
  const std::string lib = padded(std::string(library.substr(0, 8)), 8);
  const std::string mem = padded(std::string(member.substr(0, kPathMemberLength)), kPathMemberLength);
  std::memcpy(r.data(), lib.data(), 8);
  // The length of the member before padding, capped at 32, so a reader can drop the blanks.
  const auto member_length = static_cast<int16_t>(std::min<size_t>(member.size(), kPathMemberLength));
  std::memcpy(r.data() + 8, &member_length, 2);
  std::memcpy(r.data() + 10, mem.data(), kPathMemberLength);
  const auto name_length = static_cast<int32_t>(n);
  std::memcpy(r.data() + 44, &name_length, 4);
  if (new_store)
    std::memcpy(r.data() + 48, "  ", 2);
  else
    std::memcpy(r.data() + 48, name.data(), n);
  return r;
}

void send_store_notice(std::string_view library, std::string_view member, std::string_view name, int32_t what,
                       bool new_store) {
  std::string lib(library);
  if (lib.empty()) {
    char dflt[kPathLibraryLength];
    // The answer is a fixed-width field, taken whole by its size. If the call fails the library
    // stays empty and goes into the record as eight blanks.
    if (!failed(xhldflb(dflt))) lib.assign(dflt, sizeof dflt);
  }
  std::vector<uint8_t> record = store_item_message(lib, member, name, new_store);
  xamsend(storenotice::cls, storenotice::kind, what, record.data(), size32(record.size()));
}

Status osm_delete_tmpl(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard traced(self, context, selector);
  // read_delete reads the first two items without a check of its own, so this test has to come
  // first.
  if (count < 2) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  const DeleteRequest r = read_delete(count, items);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  PathEntry only{};
  Status s = 0;
  PathEntry* done = nullptr;
  if (r.has_member) {
    s = osm_fill_entry(&only, r.library, r.member, osaccess::update, '.');
    if (!failed(s)) {
      osm_close_stores(d);
      s = osm_open_entry(&only, true);
    }
    if (!failed(s)) done = delete_somewhere(d, r, &only, &s);
  } else {
    done = delete_somewhere(d, r, nullptr, &s);
  }
  if (done) {
    // done may point at the local entry, so everything taken from it is read before
    // osm_close_entry below.
    const std::string library = r.has_member ? r.library : osm_entry_library(*done);
    const std::string member = r.has_member ? r.member : osm_entry_member(*done);
    send_store_notice(library, member, r.name, storenotice::deleted, false);
    if (r.report) xpmlog(kNotes, kDeletedNote, {r.name, osm_padded_library(*done), osm_entry_member(*done)});
  }
  osm_close_entry(&only, 1);
  return done ? 0 : not_deleted(r, s);
}

Status osm_new_template(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard traced(self, context, selector);
  if (count < 2) return st::bad_item;
  OsManagerData* d = data_of<OsManagerData>(self, context);
  const std::string library(osm_item_text(items[0])), member(osm_item_text(items[1]));
  bool find_free = false;
  for (int32_t i = 2; i < count; ++i)
    if (items[i].id == attr::free_name) find_free = osm_item_int(items[i]) != 0;
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // Two empty names are a successful no-op: no store is opened and no notice is sent.
  if (library.empty() && member.empty()) return 0;
  PathEntry e{};
  Status s = osm_fill_entry(&e, library, member, osaccess::write, '.');
  if (!failed(s) && find_free) s = free_member(&e, library, member);
  if (!failed(s)) s = osm_open_entry(&e, true);
  if (failed(s)) {
    xprrlog(0, s);
    return st::reported;
  }
  osm_close_entry(&e, 1);
  // The member comes from the entry because free_member may have numbered it. The library is the
  // caller's, and an empty one becomes the default inside send_store_notice.
  send_store_notice(library, osm_entry_member(e), "", storenotice::written, true);
  return 0;
}
