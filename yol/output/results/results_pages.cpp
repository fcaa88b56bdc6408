// The results store's life and the session-wide page table: two arrays of 100
// entries (the current one, and a cache of one stored copy), stored as
// numbered copies of "_page_" in "_pages_". Entry i lives in copy i / 100 + 1
// at position i mod 100; pairs are (start, end) for a page and (-1, n) for
// graph copy n of "_graph_" in "_glinks_".
#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"
#include "yol/include/control_blocks.h"
#include "yol/core/preference_words.h"
#include "yol/core/preferences.h"
#include "yol/output/results/results_tree.h"

namespace {
constexpr char kPage[] = "_page_";
constexpr char kGraph[] = "_graph_";
constexpr int32_t kPageLength = static_cast<int32_t>(sizeof kPage - 1);
constexpr int32_t kGraphLength = static_cast<int32_t>(sizeof kGraph - 1);
constexpr int32_t kTrackingWord = 653;  // the yes/no value of the results window's key

void empty_entries(int64_t* entries) { std::fill(entries, entries + kPageEntries, kEmptyEntry); }

// Made (or found) and closed at once, then kept open for reading: a handle
// open for writing would hold the store's transaction, and nothing written
// below it would be committed until the session ends.
Status open_root_directory(IsHandle store, const char* name, IsHandle* out) {
  const auto length = static_cast<int32_t>(std::strlen(name));
  IsHandle made = 0;
  Status s = xysopen(store, &made, name, length, nullptr, is_kind::directory, is_access::update, nullptr);
  if (failed(s)) return s;
  s = xysclos(made, 1);
  if (failed(s)) return s;
  return xysopen(store, out, name, length, nullptr, is_kind::directory, is_access::read, nullptr);
}

// Reads one counted text ("i" then "*c") into a string.
Status read_counted(IsHandle h, std::string* out) {
  int32_t length = 0;
  Status s = xysread(h, "i", &length);
  if (failed(s)) return s;
  if (s != 0) return st::stream_unreadable;  // the end before the text
  if (length < 0 || length > kIsMaxMember) return st::stream_unreadable;
  out->assign(static_cast<size_t>(length), '\0');
  if (length == 0) return 0;
  s = xysread(h, "*c", length, out->data());
  return s == 0 ? 0 : failed(s) ? s : st::stream_unreadable;
}

void put_name(uint8_t* record, int32_t at, const std::string& text) {
  const auto n = static_cast<int16_t>(std::min<size_t>(text.size(), 32));
  be::store16(record + at, static_cast<uint16_t>(n));
  std::memset(record + at + 2, ' ', 32);
  std::memcpy(record + at + 2, text.data(), static_cast<size_t>(n));
}
}  // namespace

// The user can keep the results window from tracking output: a false value
// below YOL\GUI\RESULTS turns tracking off. An absent key or value leaves it on.
void tracking_preference(Object* server, ServerData* d) {
  TaskContext* context = server->pool ? server->pool->owner : nullptr;
  RegKey key = 0;
  if (failed(xaaopen(context, 0, kResultsKey, static_cast<int32_t>(sizeof kResultsKey - 1), &key))) return;
  const std::string_view name = preference_word(kTrackingWord);
  int64_t value = 1;
  if (!name.empty() && yolqbl(context, key, name.data(), size32(name.size()), &value) == 0 &&
      value == 0 && d->base.options)
    *d->base.options |= servopt::results_off;
  xaaclos(key);
}

Status results_open(Object* server, ServerData* d) {
  Status s = xysopen(0, &d->results_store, ".", 1, nullptr, is_kind::store, is_access::write_new, nullptr);
  if (failed(s)) {
    d->results_store = 0;
    return s;
  }
  struct Root {
    const char* name;
    IsHandle* handle;
  } roots[] = {{"_pages_", &d->pages_dir},
               {"_glinks_", &d->glinks_dir},
               {"_dslinks_", &d->dslinks_dir},
               {"_doclinks_", &d->doclinks_dir}};
  for (const Root& r : roots) {
    s = open_root_directory(d->results_store, r.name, r.handle);
    if (failed(s)) break;
  }
  auto* entries = failed(s) ? nullptr
                            : static_cast<int64_t*>(pool_alloc(server->pool, 2 * kPageEntries * sizeof(int64_t)));
  if (!failed(s) && !entries) s = st::out_of_memory;
  if (failed(s)) {
    results_close(server, d);
    return s;
  }
  d->page_current = entries;
  d->page_cache = entries + kPageEntries;
  empty_entries(d->page_current);
  empty_entries(d->page_cache);
  d->cached_page = -1;
  d->current_page = 1;
  if (SessionControlBlock* b = d->base.session) b->results_window = &d->results_store;
  tracking_preference(server, d);
  return 0;
}

void results_close(Object* server, ServerData* d) {
  if (d->results_store) xysclos(d->results_store, 1);  // the directories below go with it
  d->results_store = d->pages_dir = d->glinks_dir = d->dslinks_dir = d->doclinks_dir = 0;
  if (d->page_current) pool_free(server->pool, d->page_current);
  d->page_current = d->page_cache = nullptr;
  if (d->message_buffer) pool_free(server->pool, d->message_buffer);
  d->message_buffer = nullptr;
  d->message_capacity = 0;
  SessionControlBlock* b = d->base.session;
  if (b && b->results_window == &d->results_store) b->results_window = nullptr;
}

Status results_write_page(ServerData* d, int64_t* entries, int32_t* number, int32_t mode) {
  IsHandle h = 0;
  Status s = xysopen(d->pages_dir, &h, kPage, kPageLength, number, is_kind::member, is_access::write_new, nullptr);
  if (failed(s)) return s;
  s = xyswrit(h, "*l", kPageEntries, entries);
  Status c = xysclos(h, 1);
  if (!failed(s)) s = c;
  if (!failed(s) && mode == 2) empty_entries(entries);
  return s;
}

int64_t* results_getpage(ServerData* d, int32_t copy) {
  if (!d->page_current) return nullptr;
  if (copy == d->current_page) return d->page_current;
  if (copy == d->cached_page) return d->page_cache;
  IsHandle h = 0;
  int32_t number = copy;
  Status s = xysopen(d->pages_dir, &h, kPage, kPageLength, &number, is_kind::member, is_access::read, nullptr);
  int32_t count = 0;
  if (!failed(s)) s = xysread(h, "i", &count);
  // A copy of any other size is not ours to use; the cache keeps nothing.
  if (!failed(s) && s == 0 && count == kPageEntries) s = xysread(h, "*l", kPageEntries, d->page_cache);
  else if (!failed(s)) count = -1;
  if (h) xysclos(h, 1);
  if (failed(s)) {
    xprrlog(0, s);
    d->cached_page = -1;
    return nullptr;
  }
  if (count != kPageEntries || s != 0) {
    d->cached_page = -1;
    return nullptr;
  }
  d->cached_page = copy;
  d->cache_changed = 0;
  return d->page_cache;
}

Status results_page_flush(ServerData* d) {
  if (d->page_entries == 0 || d->page_entries % kPageEntries != 0) return 0;
  int32_t number = -1;
  Status s = results_write_page(d, d->page_current, &number, 2);
  if (failed(s)) return s;
  d->current_page = number + 1;
  return 0;
}

Status results_getgraph(ServerData* d, int64_t number, uint8_t* record) {
  if (number < 1 || number > INT32_MAX) return st::stream_unreadable;
  IsHandle h = 0;
  auto n = static_cast<int32_t>(number);
  Status s = xysopen(d->glinks_dir, &h, kGraph, kGraphLength, &n, is_kind::member, is_access::read, nullptr);
  if (failed(s)) return s;
  std::string library, catalog, entry;
  s = read_counted(h, &library);
  if (!failed(s)) s = read_counted(h, &catalog);
  if (!failed(s)) s = read_counted(h, &entry);
  xysclos(h, 1);
  if (failed(s)) return s;
  std::memset(record + 8, ' ', 8);
  std::memcpy(record + 8, library.data(), std::min<size_t>(library.size(), 8));
  put_name(record, 16, catalog);
  put_name(record, 50, entry);
  return 0;
}

int64_t* PageCursor::at(int64_t index, Status* status) {
  *status = 0;
  const auto copy = static_cast<int32_t>(index / kPageEntries + 1);
  if (copy != copy_ || !entries_) {
    *status = finish();
    if (failed(*status)) return nullptr;
    entries_ = results_getpage(d_, copy);
    copy_ = copy;
    if (!entries_) {
      *status = st::stream_unreadable;
      return nullptr;
    }
  }
  return entries_ + index % kPageEntries;
}

void PageCursor::changed() { dirty_ = true; }

Status PageCursor::finish() {
  Status s = 0;
  if (dirty_ && entries_ && entries_ != d_->page_current) {
    int32_t number = copy_;
    s = results_write_page(d_, entries_, &number, 0);
  }
  dirty_ = false;
  return s;
}
