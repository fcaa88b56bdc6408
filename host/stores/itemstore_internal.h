// What the item store's parts share: paths resolved under a handle, handles
// looked up, and one write transaction per change. Internal to the item store.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/stores/itemstore.h"
#include "host/stores/itemstore_handles.h"

// One level of a path: a name and, from "name#n", a copy number (0: none).
struct PathLevel {
  std::string name;
  int32_t number = 0;
};

// Splits a path into levels; *from_root for a leading "\". is_st::bad_name for
// an empty level, a zero byte or a level longer than a name may be.
Status parse_path(std::string_view text, std::vector<PathLevel>* levels, bool* from_root);

// An item named under a handle: the directory it lives in and its last level;
// self when the path names the handle's own item (or the root).
struct ItemPlace {
  int64_t parent = 0;
  PathLevel last;
  bool self = false;
  int64_t self_item = 0;
};

// Resolves a path under a store or directory handle: every level but the last
// must be a directory. number applies to the last level unless it has "#n".
Status resolve_place(Handle* h, const char* name, int32_t length, int32_t number, ItemPlace* place);
// The row of a resolved place.
Status place_row(Handle* h, const ItemPlace& place, bool with_data, ItemRow* row);

// The handle of an id, or null with *status set to is_st::bad_handle.
Handle* handle_of(IsHandle id, Status* status);
// The handle must be a store or directory handle whose store may be written.
Status writable_directory(Handle* h);
// A label or information block given in an open record, checked and copied.
Status record_texts(const OpenRecord* record, std::string* info, std::string* label);

// Runs one change in the store's write transaction (its own, or the open one).
template <class Change>
Status in_transaction(StoreDb& db, Change&& change) {
  Status s = db.begin_write();
  if (failed(s)) return s;
  s = change();
  Status e = db.end_write();
  return failed(s) ? s : e;
}
