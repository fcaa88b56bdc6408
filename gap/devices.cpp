// The cache of graphics device entries: ggdvget, ggtdvmd, ggdinit, ggdvdlt,
// ggdlose. Device libraries are searched in the order GDEVICE0 ... GDEVICE9,
// QUVHELP; each holds its entries in the catalog DEVICES.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gap/gap.h"
#include "host/core/anchor.h"
#include "host/stores/files.h"
#include "host/stores/libraries.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"

namespace {
constexpr const char kGraphAnchor[] = "__GCB_GRAPH";
constexpr int32_t kGraphAnchorLength = sizeof kGraphAnchor - 1;

Pool* global_pool() { return host_anchor() ? host_anchor()->global_pool : nullptr; }

// The anchor holds the table's address as a 64-bit number; without a session context nothing is
// stored.
void set_table(DeviceTable* table) {
  if (TaskContext* c = gap_session_context())
    xytnsl(c, 1, kGraphAnchor, kGraphAnchorLength, static_cast<int64_t>(reinterpret_cast<intptr_t>(table)));
}

// The device name as the cache keeps it; false for a blank name.
bool device_key(std::string_view device, char key[8]) {
  // Blanks at both ends are dropped and the rest is upper-cased and padded, so " gif " becomes
  // "GIF" and five blanks.
  std::memset(key, ' ', 8);
  size_t n = 0;
  while (n < device.size() && device[n] == ' ') ++n;
  device.remove_prefix(n);
  while (!device.empty() && device.back() == ' ') device.remove_suffix(1);
  if (device.empty()) return false;
  // Only the first 8 characters count, so longer names that agree in those share one cache entry.
  // The unsigned cast keeps toupper defined for bytes above 127.
  for (size_t i = 0; i < device.size() && i < 8; ++i)
    key[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(device[i])));
  return true;
}

std::string key_text(const char key[8]) {
  std::string k(key, 8);
  // For an all-blank key the search gives npos, and npos + 1 wraps to 0, so the result is empty.
  k.erase(k.find_last_not_of(' ') + 1);
  return k;
}

// The device libraries that are assigned, in search order.
std::vector<std::string> device_libraries() {
  std::vector<std::string> out;
  // Ten numbered libraries and QUVHELP make at most 11 names, which is kDeviceLibraries.
  for (char d = '0'; d <= '9'; ++d) {
    std::string name = std::string("GDEVICE") + d;
    if (!host_library_path(name).empty()) out.push_back(name);
  }
  if (!host_library_path("QUVHELP").empty()) out.push_back("QUVHELP");
  return out;
}

void fill_libraries(DeviceTable* t, const std::vector<std::string>& libraries) {
  t->count = 0;
  for (const std::string& l : libraries) {
    if (t->count == kDeviceLibraries) break;
    // Names are blank-padded without a terminator: GDEVICE0 fills all 8 bytes, so they are read
    // back through key_text.
    std::memset(t->libraries[t->count], ' ', 8);
    std::memcpy(t->libraries[t->count], l.data(), std::min<size_t>(l.size(), 8));
    ++t->count;
  }
}

// The table goes with the session: its exit handler drops every entry.
void drop_at_end(TaskContext*, int32_t) {
  DeviceTable* t = gap_device_table();
  if (!t) return;
  while (t->entries) ggdlose(t->entries, 2, t);
  pool_free(global_pool(), t);
  set_table(nullptr);
}

DeviceEntry* cached(DeviceTable* t, const char key[8]) {
  for (DeviceEntry* e = t->entries; e; e = e->next)
    if (std::memcmp(e->name, key, 8) == 0) return e;
  return nullptr;
}

DeviceEntry* make_entry(DeviceTable* t, const char key[8], const DeviceHeader& header,
                        const std::vector<uint8_t>& sections, uint64_t stamp) {
  auto* e = static_cast<DeviceEntry*>(pool_alloc(global_pool(), sizeof(DeviceEntry)));
  if (!e) return nullptr;
  const bool version7 = std::memcmp(header.marker, "version7", 8) == 0;
  // The sections are copied before the entry is linked, so running out of memory here leaves the
  // cache as it was.
  if (version7 && !sections.empty()) {
    e->sections = static_cast<uint8_t*>(std::malloc(sections.size()));
    if (!e->sections) {
      pool_free(global_pool(), e);
      return nullptr;
    }
    std::memcpy(e->sections, sections.data(), sections.size());
    e->section_bytes = size32(sections.size());
  }
  std::memcpy(e->name, key, 8);
  e->header = header;
  e->stamp = stamp;
  e->next = t->entries;
  t->entries = e;
  return e;
}
}  // namespace

TaskContext* gap_session_context() {
  Session* s = host_current_session();
  return s ? s->context : nullptr;
}

DeviceTable* gap_device_table() {
  TaskContext* c = gap_session_context();
  int64_t value = 0;
  // A value of 0, as set_table(nullptr) leaves it, also reads as no table.
  if (!c || failed(xytngl(c, 1, kGraphAnchor, kGraphAnchorLength, &value))) return nullptr;
  return reinterpret_cast<DeviceTable*>(static_cast<intptr_t>(value));
}

int32_t ggdinit() {
  const std::vector<std::string> libraries = device_libraries();
  DeviceTable* t = gap_device_table();
  if (t) {
    // A table already holding every library it can, whose libraries changed,
    // is dropped rather than grown.
    if (t->count >= kDeviceLibraries && size32(libraries.size()) != t->count) {
      ggdvdlt(1, t);
      return 0;
    }
    // The list is rebuilt on each call, so a library assigned since the last lookup is searched by
    // the next one.
    fill_libraries(t, libraries);
    return 0;
  }
  TaskContext* c = gap_session_context();
  if (!c) return -1;
  t = static_cast<DeviceTable*>(pool_alloc(global_pool(), sizeof(DeviceTable)));
  if (!t) {
    xpmlog(205, 116, {"the graphics device table"});
    return -1;
  }
  int32_t handle = 0;
  // The exit handler is registered before the table is published; if that fails, the table can be
  // freed with no anchor pointing to it.
  if (failed(wtrscrt(c, &handle, nullptr, drop_at_end))) {
    pool_free(global_pool(), t);
    xpmlog(205, 116, {"the graphics device table"});
    return -1;
  }
  t->permanent = 1;
  fill_libraries(t, libraries);
  set_table(t);
  return 0;
}

DeviceEntry* ggdvget(std::string_view device) {
  char key[8];
  if (!device_key(device, key)) return nullptr;
  if (ggdinit() != 0) return nullptr;
  DeviceTable* t = gap_device_table();
  if (!t) return nullptr;
  const std::string name = key_text(key);
  // The first library holding the device wins. The member is read even when the name is cached,
  // because its stamp decides whether the cached entry still holds.
  for (int32_t i = 0; i < t->count; ++i) {
    const std::string library = key_text(t->libraries[i]);
    DeviceHeader header{};
    std::vector<uint8_t> sections;
    uint64_t stamp = 0;
    Status s = host_device_read(library, name, &header, &sections, &stamp);
    // Only a missing entry moves the search on; any other failure ends it, whereas ggtdvmd logs
    // the failure and tries the next library.
    if (status_is(s, st::entry_not_found)) continue;
    if (failed(s)) return nullptr;  // the entry cannot be read: the device counts as not found
    DeviceEntry* old = cached(t, key);
    // With a cached stamp of 5 and a member now stamped 9, a new entry is made. The cache owns
    // what is returned: a later call may free it unless in_use is nonzero.
    if (old && old->stamp == stamp) return old;
    if (old && old->in_use == 0) ggdlose(old, 1, t);
    else if (old) std::memset(old->name, 0, 8);  // still in use: kept, but no longer found by name
    return make_entry(t, key, header, sections, stamp);
  }
  return nullptr;
}

int32_t ggtdvmd(std::string_view device, uint8_t record[256]) {
  char key[8];
  if (!device_key(device, key)) return -1;
  const std::string name = key_text(key);
  // Works from a fresh library list and leaves the device table and its cached entries alone.
  for (const std::string& library : device_libraries()) {
    FileNameBlock block = file_name_block(library, "DEVICES", name, "DEV", file_read);
    HostFile* f = nullptr;
    Status s = xhoopen(&block, &f);
    if (status_is(s, st::entry_not_found)) continue;
    if (failed(s)) {
      xprrlog(0, s);
      continue;
    }
    int32_t length = 0, id = 0;
    s = xhoread(f, record, 256, &length, &id);
    // Closed before the status is looked at, so a failed read does not leave the file open.
    xhoclos(f);
    // End of file is tested apart from failure: an empty member is passed over without a log
    // message.
    if (failed(s) || status_is(s, st::end_of_file)) {
      if (failed(s)) xprrlog(0, s);
      continue;
    }
    return length;
  }
  return -1;
}

int32_t ggdvdlt(int32_t drop_all, DeviceTable* table) {
  DeviceTable* t = table ? table : gap_device_table();
  if (!t) return 0;
  int32_t dropped = 0;
  // A permanent table outlives even drop_all; it then loses just its unused entries in the loop
  // below.
  if (drop_all && !t->permanent) {
    while (t->entries) {
      ggdlose(t->entries, 2, t);
      dropped = 1;
    }
    // The anchor is cleared before the table is freed, so gap_device_table cannot hand out the
    // freed address.
    if (t == gap_device_table()) set_table(nullptr);
    pool_free(global_pool(), t);
    return dropped;
  }
  for (DeviceEntry* e = t->entries; e;) {
    // Fetched first, since ggdlose frees the entry that holds the link.
    DeviceEntry* next = e->next;
    if (e->in_use == 0) {
      ggdlose(e, 1, t);
      dropped = 1;
    }
    e = next;
  }
  return dropped;
}

// The mode is ignored and in_use is not checked here; callers decide whether an entry may go.
void ggdlose(DeviceEntry* entry, int32_t, DeviceTable* table) {
  if (!entry || !table) return;
  // Walking the links rather than the entries lets the head and a middle entry be unlinked the
  // same way.
  for (DeviceEntry** p = &table->entries; *p; p = &(*p)->next) {
    if (*p != entry) continue;
    *p = entry->next;
    break;
  }
  // The sections came from malloc and the entry from the global pool, so each goes back its own
  // way.
  std::free(entry->sections);
  pool_free(global_pool(), entry);
}
