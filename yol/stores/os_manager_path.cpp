// YOL.OS_MANAGER: editing the path (add, remove, clear, save and previous,
// copypath, reverse, remove_dups).
#include <cstring>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/stores/os_manager.h"

namespace {
// Edits the ordered list of item stores kept in the manager's data: adding and removing entries,
// stacking whole paths and reordering them. Each bound method fetches that data and takes the lock
// before touching the list; the helpers rely on the lock being held. Item lists are read from left
// to right, so library, access and similar items set values for the member items after them. Every
// edit must keep `first` and `last` in step, both null for an empty path. Some methods send other
// selectors while they hold the lock, which works because a nested OsmLock does not take it again.
constexpr int32_t kMessages = 580;
constexpr int32_t kOtherKindMessage = 504;
constexpr int32_t kNotes = 139;
constexpr int32_t kNotOnPathNote = 17;

// ---- add ----

// The store check of `add`: a store that exists must be a template store.
bool acceptable(const PathEntry& e) {
  std::string path;
  if (failed(osm_store_path(e, &path))) return false;
  IsHandle store = 0;
  OpenRecord record{};
  // A store that cannot be opened is accepted, so a path may name a store that does not exist yet
  // and is made by a later open for update.
  if (failed(xysopen(0, &store, path.data(), size32(path.size()), nullptr, is_kind::store,
                     is_access::read, &record)))
    return true;
  bool ok = true;
  if (record.info && record.info_length > 0) {
    ok = osm_marker_matches(record.info, record.info_length);
  } else {
    // Without an information block the member "_storetype_" decides. If it is absent `ok` stays
    // true; if it is present it must hold the int32 2, and its length is tested first because a
    // member under four bytes cannot supply that value.
    OpenRecord member{};
    IsHandle m = 0;
    if (!failed(xysopen(store, &m, kStoreTypeMember, sizeof kStoreTypeMember - 1, nullptr, is_kind::member,
                        is_access::read | is_access::whole, &member))) {
      int32_t value = 0;
      ok = member.length >= 4 && !failed(xysread(m, "i", &value)) && value == kTemplateStoreType;
    }
  }
  xysclos(store, 0);
  return ok;
}

// Links an entry into the path by position (see `add`).
void insert(OsManagerData* d, PathEntry* e, int32_t position) {
  if (!d->first) {
    d->first = d->last = e;
    return;
  }
  // `after` is the entry the new one follows, and null means the front, which is how position 1
  // gets there. Positions of 0 or less put the entry second. On a path A, B, C, position 3 steps
  // once to B and gives A, B, X, C; position 10 stops at C and appends.
  PathEntry* after = nullptr;
  if (position <= 0)
    after = d->first;
  else if (position == kAppendPosition)
    after = d->last;
  else if (position >= 2) {
    after = d->first;
    for (int32_t k = 2; k < position && after->next; ++k) after = after->next;
  }
  if (!after) {
    e->next = d->first;
    d->first = e;
    return;
  }
  e->next = after->next;
  after->next = e;
  // Inserting behind the tail makes the new entry the tail; otherwise the next append would link
  // behind the wrong entry and cut this one off.
  if (d->last == after) d->last = e;
}

// The values an item list has given so far.
struct Current {
  // These values persist from item to item within one call. `library` is a view of the item's
  // text, so a Current must not outlive the item list; osm_fill_entry copies the characters into
  // the entry.
  int32_t position = kAppendPosition;
  std::string_view library;
  int32_t access = osaccess::read;
  char separator = '.';
  bool report = true;
};

// Text gives its first character, and a number is taken as a character code, so 47 is '/' in
// ASCII. Empty text and numbers outside 1 to 255 fall back to '.'.
char separator_of(const AttributeItem& it) {
  if (it.type == ty::text) return it.v.counted.len && it.p.text ? it.p.text[0] : '.';
  const int32_t v = osm_item_int(it);
  return v > 0 && v < 256 ? static_cast<char>(v) : '.';
}

// One member item of `add`: a new entry with the values seen so far.
Status add_entry(Object* self, OsManagerData* d, const Current& c, std::string_view member) {
  PathEntry model;
  Status s = osm_fill_entry(&model, c.library, member, c.access, c.separator);
  if (failed(s)) {
    // A bad name or a store of another kind is logged and answered with 0, so the remaining
    // members of the list are still added. Only a failed allocation of the entry is returned as a
    // failure.
    xprrlog(0, s);
    return 0;
  }
  if (!acceptable(model)) {
    xpmlog(kMessages, kOtherKindMessage, {osm_entry_library(model), osm_entry_member(model)});
    return 0;
  }
  PathEntry* e = nullptr;
  if (failed(s = osm_new_entry(self, model, &e))) return s;
  insert(d, e, c.position);
  return 0;
}

bool is_member_item(const AttributeItem& it) { return it.id == attr::member || it.id == attr::member2; }

// ---- remove ----

bool same_text(std::string_view a, std::string_view b) {
  return wzstcom(a.data(), size32(a.size()), b.data(), size32(b.size())) == 0;
}

// Removes the entries of one member item; true when one was removed.
bool remove_matching(Object* self, OsManagerData* d, const Current& c, int32_t filter, std::string_view member,
                     Status* last) {
  bool removed = false;
  PathEntry* previous = nullptr;
  for (PathEntry* e = d->first; e;) {
    PathEntry* next = e->next;
    // The library is compared as it was given when the entry was made: an entry with a blank
    // library matches a blank library here, not the name of the default library. The scan goes on
    // after a hit, so repeated entries all go.
    const bool match = same_text(osm_entry_library(*e), c.library) && same_text(osm_entry_member(*e), member) &&
                       (filter == osaccess::any || e->access == filter);
    if (!match) {
      previous = e;
      e = next;
      continue;
    }
    (previous ? previous->next : d->first) = next;
    // `previous` is null when the removed entry was the only one left, which leaves `first` and
    // `last` both null.
    if (d->last == e) d->last = previous;
    Status s = osm_free_entry(self, e);
    if (failed(s)) *last = s;
    removed = true;
    e = next;
  }
  return removed;
}

// ---- save and previous ----

Status pop_saved(Object* self, OsManagerData* d) {
  // The caller must have checked that `saved` is not null. The current path is freed first; if one
  // of its stores fails to close, the path is left empty and the saved one stays on the stack, so
  // a further call can still restore it.
  Status s = osm_free_chain(self, d->first);
  d->first = d->last = nullptr;
  if (failed(s)) return s;
  SavedPath* p = d->saved;
  d->first = p->first;
  d->last = p->last;
  d->saved = p->older;
  if (d->saved) d->saved->newer = nullptr;
  pool_free(self->pool, p);
  return 0;
}

// ---- remove_dups ----

bool duplicates(const PathEntry& a, const PathEntry& b) {
  // Access is part of the comparison, so the same store listed once for reading and once for
  // update counts as two different entries.
  return osm_entry_library(a) == osm_entry_library(b) && osm_entry_member(a) == osm_entry_member(b) &&
         a.access == b.access;
}

void reverse_path(OsManagerData* d) {
  PathEntry* reversed = nullptr;
  // The old head becomes the tail, so it is recorded before the links are turned round.
  d->last = d->first;
  for (PathEntry* e = d->first; e;) {
    PathEntry* next = e->next;
    e->next = reversed;
    reversed = e;
    e = next;
  }
  d->first = reversed;
}

Status drop_duplicates(Object* self, OsManagerData* d) {
  Status last = 0;
  // The earliest of equal entries survives: A, B, A becomes A, B. `before` trails the scan and
  // does not move on a removal, so a run of adjacent duplicates is unlinked correctly.
  for (PathEntry* keep = d->first; keep; keep = keep->next) {
    PathEntry* before = keep;
    for (PathEntry* e = keep->next; e;) {
      PathEntry* next = e->next;
      if (!duplicates(*keep, *e)) {
        before = e;
        e = next;
        continue;
      }
      before->next = next;
      if (d->last == e) d->last = before;
      Status s = osm_free_entry(self, e);
      if (failed(s)) last = s;
      e = next;
    }
  }
  return last;
}
}  // namespace

Status osm_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  Current c;
  Status result = 0;
  // Order matters: access READ, member A, access UPDATE, member B adds A for reading and B for
  // update. The position persists too, so two members after position 1 end up in reverse order,
  // each one going to the front.
  for (const AttributeItem& it : Items(count, items)) {
    if (it.id == attr::position)
      c.position = osm_item_int(it);
    else if (it.id == attr::library)
      c.library = osm_item_text(it);
    else if (it.id == attr::access)
      c.access = osm_item_int(it);
    else if (it.id == attr::path_separator)
      c.separator = separator_of(it);
    else if (is_member_item(it)) {
      Status s = add_entry(self, d, c, osm_item_text(it));
      if (failed(s)) result = s;
    }
  }
  return result;
}

Status osm_remove(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                  Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  Current c;
  int32_t filter = osaccess::any;
  Status last = 0;
  for (const AttributeItem& it : Items(count, items)) {
    if (it.id == attr::library)
      c.library = osm_item_text(it);
    else if (it.id == attr::access)
      filter = osm_item_int(it);
    else if (it.id == attr::report)
      c.report = osm_item_int(it) != 0;
    else if (is_member_item(it)) {
      const std::string_view member = osm_item_text(it);
      // A member that matched nothing is noted in the log and does not make the method fail. A
      // report item of 0 silences this for the members after it.
      if (!remove_matching(self, d, c, filter, member, &last) && c.report) {
        std::string library(c.library.substr(0, kPathLibraryLength));
        library.resize(kPathLibraryLength, ' ');
        xpmlog(kNotes, kNotOnPathNote, {library, std::string(member)});
      }
    }
  }
  return last;
}

Status osm_clear(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // A first item with the value 0 only closes the stores; the entries stay on the path and can be
  // opened again on demand.
  if (count > 0 && osm_item_int(items[0]) == 0) return osm_close_stores(d);
  // Each pop frees the current path and brings back the next saved one, so the last path popped is
  // left for the osm_free_chain call below.
  while (d->saved)
    if (Status s = pop_saved(self, d); failed(s)) return s;
  Status s = osm_free_chain(self, d->first);
  d->first = d->last = nullptr;
  return s;
}

Status osm_save(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  // Stores are closed before the path is put aside, so saved entries hold no open handles. If a
  // closing fails, the path stays current and nothing is pushed.
  if (Status s = osm_close_stores(d); failed(s)) return s;
  auto* p = static_cast<SavedPath*>(pool_alloc(self->pool, sizeof(SavedPath)));
  if (!p) return st::out_of_memory;
  p->first = d->first;
  p->last = d->last;
  p->older = d->saved;
  if (d->saved) d->saved->newer = p;
  d->saved = p;
  d->first = d->last = nullptr;
  return 0;
}

Status osm_previous(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  return d->saved ? pop_saved(self, d) : 0;
}

Status osm_copypath(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (Status s = send(self, sel::save); failed(s)) return s;
  // The save has just pushed the old path, so `saved` is set and its entries are the source. Each
  // add appends by default, which keeps the order, and the library is passed on blank if it was
  // blank.
  for (const PathEntry* e = d->saved->first; e; e = e->next) {
    const std::string library = osm_entry_library(*e), member = osm_entry_member(*e);
    AttributeItem add[3] = {item_i32(attr::access, e->access), item_text(attr::library, library),
                            item_text(attr::member, member)};
    // The access and library items stand before the member item because osm_add builds the entry
    // as soon as it meets the member.
    send(self, sel::add, add);
  }
  return 0;
}

Status osm_reverse(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (d->first && d->first->next) reverse_path(d);
  return 0;
}

Status osm_remove_dups(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard traced(self, context, selector);
  OsManagerData* d = data_of<OsManagerData>(self, context);
  OsmLock lock(d);
  if (failed(lock.status())) return lock.status();
  if (!d->first || !d->first->next) return 0;
  bool last_wins = false;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::last_wins) last_wins = osm_item_int(items[i]) != 0;
  // To keep the last of equal entries the path is turned round, stripped and turned back: A, B, C,
  // A becomes B, C, A instead of A, B, C.
  if (last_wins) send(self, sel::reverse);
  Status s = drop_duplicates(self, d);
  if (last_wins) send(self, sel::reverse);
  return s;
}
