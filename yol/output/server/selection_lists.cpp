// Selection and exclusion lists: entries taken from and given back to the
// server's free list, clearing (telling a destination's adapter first),
// showing a list, and the step end's clean-up.
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "yol/output/server/path_release.h"
#include "yol/output/server/selection_index.h"
#include "yol/output/server/server_internal.h"

// Keeps each list as a singly linked chain with its newest entry at the front, and recycles
// entries through d->free_entries. new_entry links an entry and then enters it in the index;
// removal runs the other way, the index letting go while the path is still whole and unlink_entry
// then freeing path and data. A list that loses its last entry goes back to its reset state. The
// step end decides entry by entry what stays, while the clearing functions empty lists on request.
void list_reset(SelectionList* list) {
  list->sense = list->reset_sense;
  list->empty_match = 1;
  list->any_counted = 0;
  list->any_labelled = 0;
}

void free_entry_path(OutputPathNode* bottom) {
  // An entry's path is a chain the entry owns: freed from its bottom level up.
  while (bottom) {
    // Read before release_level, after which the level may no longer be readable.
    OutputPathNode* parent = bottom->parent;
    release_level(bottom, nullptr);
    bottom = parent;
  }
}

SelectionIndex& selection_index(ServerData* d) {
  if (!d->selection_index) d->selection_index = new SelectionIndex;
  return *d->selection_index;
}

// The pointer is nulled so that a later selection_index makes a fresh index instead of using the
// deleted one.
void selection_index_end(ServerData* d) {
  delete d->selection_index;
  d->selection_index = nullptr;
}

namespace {
// Takes the entry out of its list (the index has let it go) and keeps it for reuse.
void unlink_entry(ServerData* d, SelectionList* list, SelectionEntry* entry) {
  for (SelectionEntry** p = &list->first; *p; p = &(*p)->next) {
    if (*p != entry) continue;
    *p = entry->next;
    break;
  }
  // last_matched would otherwise point at an entry that is about to be wiped and reused.
  if (list->last_matched == entry) list->last_matched = nullptr;
  free_entry_path(entry->path);
  if (entry->data) pool_free(entry->data_pool, entry->data);
  *entry = SelectionEntry{};
  entry->next = d->free_entries;
  d->free_entries = entry;
  if (!list->first) list_reset(list);
}
}  // namespace

void remove_entry(ServerData* d, SelectionList* list, SelectionEntry* entry) {
  selection_index(d).remove(list, entry);
  unlink_entry(d, list, entry);
}

// With `only`, the entry is looked for in this list first and nothing happens when it is not
// there, so clear_every_list can offer the same entry to one list after another.
void remove_entries(ServerData* d, SelectionList* list, SelectionEntry* only) {
  if (only) {
    for (SelectionEntry* e = list->first; e; e = e->next)
      if (e == only) return remove_entry(d, list, e);
    return;
  }
  selection_index(d).remove_list(list);
  while (list->first) unlink_entry(d, list, list->first);
  // Needed for a list that was empty already: unlink_entry resets only a list that it leaves
  // empty.
  list_reset(list);
}

bool clear_destination_list(ServerData* d, DestinationRecord* record, SelectionEntry* only) {
  if (!only) {
    if (Object* adapter = record->adapter.object) {
      Status s = send(adapter, sel::sel);
      if (status_is(s, st::reported)) call_fixed(adapter, adapter->cls, sel::delete_, 0, nullptr);
      if (failed(s)) return false;
    }
  }
  remove_entries(d, &record->list, only);
  return true;
}

void clear_every_list(ServerData* d, SelectionEntry* only) {
  remove_entries(d, &d->overall, only);
  for (DestinationRecord* r = d->destinations; r;) {
    DestinationRecord* next = r->next;  // a refusing adapter may be deleted
    // The answer is dropped, so one destination's refusal does not keep the others from being
    // cleared.
    clear_destination_list(d, r, only);
    r = next;
  }
}

SelectionEntry* new_entry(Object* server, ServerData* d, SelectionList* list, OutputPathNode* path) {
  SelectionEntry* e = d->free_entries;
  if (e) {
    d->free_entries = e->next;
  } else {
    e = static_cast<SelectionEntry*>(pool_alloc(server_pool(server), sizeof(SelectionEntry)));
    // The list is still unchanged here and no entry holds the path, so the path stays with the
    // caller.
    if (!e) return nullptr;
  }
  *e = SelectionEntry{};
  e->path = path;
  e->next = list->first;
  list->first = e;
  selection_index(d).add(list, e);
  return e;
}

namespace {
std::string rendered(OutputPathNode* path, Pool* pool) {
  char* text = nullptr;
  int32_t length = 0;
  if (failed(yolforp(path, pool, pathform::labels, '.', 0, nullptr, &text, &length)) || !text) return {};
  std::string out(text, static_cast<size_t>(length));
  pool_free(pool, text);
  return out;
}

std::string options_text(const SelectionEntry* e) {
  std::string words;
  if (e->persist) words = "PERSIST";
  if (e->nowarn) words += words.empty() ? "NOWARN" : " NOWARN";
  // Both options give "(PERSIST NOWARN)"; none gives an empty text without brackets.
  return words.empty() ? words : "(" + words + ")";
}
}  // namespace

void show_list(ServerData* d, SelectionList* list, DestinationRecord* record, std::string_view name) {
  const bool empty = !list->first;
  xpmlog(580, 180,
         {std::to_string(name.size()), std::string(name), list->sense == 0 ? "select" : "exclude",
          empty ? (list->empty_match == 1 ? "ALL" : "NONE") : ""});
  std::vector<SelectionEntry*> oldest_first;
  // The chain runs newest first, so inserting at the front turns it round: entries added as a, b,
  // c are shown as 1, 2, 3 in that order.
  for (SelectionEntry* e = list->first; e; e = e->next) oldest_first.insert(oldest_first.begin(), e);
  int32_t number = 0;
  for (SelectionEntry* e : oldest_first) {
    ++number;
    // A path is rendered on the server's own pool; the text goes straight back.
    Pool* pool = e->path ? e->path->pool : nullptr;
    const std::string path = pool ? rendered(e->path, pool) : std::string();
    if (e->data && record && record->adapter.object) {
      send(record->adapter.object, sel::printit, item_ptr(0, e), item_i32(0, number), item_text(0, path));
      continue;
    }
    xpmlog(580, 183, {std::to_string(number), path, options_text(e)});
  }
  (void)d;
}

bool step_end_list(ServerData* d, SelectionList* list, DestinationRecord* record) {
  bool unused = false;
  for (SelectionEntry* e = list->first; e;) {
    SelectionEntry* next = e->next;
    if (e->persist) {
      if (e->path) e->path->count = e->path->sequence;
    } else if (e->data) {
      // A data-set request its destination still holds (nothing filled it
      // yet) stays registered; it is reported unused once.
      if (e->used == 0 && e->nowarn == 0 && list->sense == 0 && e->path)
        xpmlog(580, 179, {rendered(e->path, e->path->pool)});
      // The value leaves 0 even when no message was due (NOWARN or an exclusion list), so the next
      // step end passes over the entry.
      if (e->used == 0) e->used = -1;
    } else {
      if (e->used == 0 && e->nowarn == 0) {
        unused = true;
        // An unused exclusion still makes the function return true, but it is not named in the
        // log.
        if (list->sense == 0 && e->path) xpmlog(580, 179, {rendered(e->path, e->path->pool)});
      }
      remove_entry(d, list, e);
    }
    e = next;
  }
  if (!list->first) list_reset(list);
  (void)record;
  return unused;
}
