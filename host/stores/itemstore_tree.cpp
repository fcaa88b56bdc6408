// Moving and copying items with everything below them, within a store or from
// one store to another.
#include <unordered_map>

#include "host/stores/itemstore_internal.h"

namespace {
// The item a move or copy starts from: the handle's own (length -1) or one at
// a path under it.
Status source_row(Handle* h, const char* name, int32_t length, int32_t number, ItemRow* row) {
  if (length == -1) {
    if (h->item == 0) return is_st::bad_request;  // a member not stored yet
    return h->store->db->get(h->item, false, row);
  }
  ItemPlace place;
  Status s = resolve_place(h, name, length, number, &place);
  return failed(s) ? s : place_row(h, place, false, row);
}

// The number an item placed at (parent, name) gets: wanted >= 1 takes that
// copy, replacing what holds it (never an item the source lies in); anything
// else a new copy.
Status target_number(StoreDb& db, const ItemPlace& place, int32_t wanted, int64_t source, int32_t* n) {
  if (wanted < 1) {
    return db.next_number(place.parent, place.last.name, n);
  }
  *n = wanted;
  ItemRow existing;
  Status s = db.find(place.parent, place.last.name, wanted, false, &existing);
  if (status_is(s, is_st::not_found) || (!failed(s) && existing.id == source)) return 0;
  if (failed(s)) return s;
  bool inside = false;
  if (source != 0 && failed(s = db.contains(existing.id, source, &inside))) return s;
  return inside ? is_st::bad_request : db.remove_tree(existing.id);
}

// Inserts copied rows (parents first) read from the store `from`, with the
// chunks of their streams; the first row becomes `top`, already placed by the
// caller, or is inserted as given.
Status insert_rows(StoreDb& db, StoreDb& from, std::vector<ItemRow>& rows, int64_t top, bool insert_top) {
  std::unordered_map<int64_t, int64_t> ids;
  for (size_t i = 0; i < rows.size(); ++i) {
    ItemRow& row = rows[i];
    int64_t old_id = row.id;
    if (i == 0 && !insert_top) {
      ids[old_id] = top;
      continue;
    }
    if (i > 0) {
      auto parent = ids.find(row.parent);
      if (parent == ids.end()) return st::stream_unreadable;
      row.parent = parent->second;
    }
    int64_t id = 0;
    Status s = db.insert(row, &id);
    if (!failed(s) && row.size > static_cast<int64_t>(row.data.size())) s = db.copy_stream(from, old_id, id);
    if (failed(s)) return s;
    ids[old_id] = id;
  }
  return 0;
}

// Copies rows as a new item at a place of the target's store.
Status copy_as(Handle* t, StoreDb& from, const ItemPlace& place, int32_t wanted, std::vector<ItemRow>& rows,
               int32_t* used) {
  StoreDb& db = *t->store->db;
  return in_transaction(db, [&]() -> Status {
    int32_t n = 0;
    Status s = target_number(db, place, wanted, 0, &n);
    if (failed(s)) return s;
    rows[0].parent = place.parent;
    rows[0].name = place.last.name;
    rows[0].number = n;
    *used = n;
    return insert_rows(db, from, rows, 0, true);
  });
}

// Copies rows into the target's own item: it is emptied and takes the source's
// attributes and everything below it.
Status copy_into(Handle* t, StoreDb& from, std::vector<ItemRow>& rows) {
  StoreDb& db = *t->store->db;
  if (rows[0].kind != is_kind::directory) return is_st::wrong_kind;
  return in_transaction(db, [&]() -> Status {
    Status s = db.remove_children(t->item);
    if (!failed(s)) s = db.set_info(t->item, rows[0].info);
    if (!failed(s)) s = db.set_label(t->item, rows[0].label);
    if (!failed(s)) s = insert_rows(db, from, rows, t->item, false);
    return s;
  });
}

// The target of a move or copy: a writable directory and, unless the target
// length is -1, a place under it.
Status target_place(Handle* t, const char* name, int32_t length, ItemPlace* place) {
  Status s = writable_directory(t);
  if (failed(s) || length == -1) return s;
  s = resolve_place(t, name, length, 0, place);
  return !failed(s) && place->self ? is_st::bad_request : s;
}

Status move_within(Handle* t, const ItemRow& row, const ItemPlace& place, int32_t wanted, int32_t* used) {
  StoreDb& db = *t->store->db;
  bool inside = false;
  Status s = db.contains(row.id, place.parent, &inside);
  if (failed(s)) return s;
  if (inside) return is_st::bad_request;  // into itself
  return in_transaction(db, [&]() -> Status {
    int32_t n = 0;
    Status r = target_number(db, place, wanted, row.id, &n);
    if (!failed(r)) r = db.move(row.id, place.parent, place.last.name, n);
    if (!failed(r)) *used = n;
    return r;
  });
}
}  // namespace

Status xyscopy(IsHandle source, const char* name, int32_t length, int32_t number, IsHandle target,
               const char* target_name, int32_t target_length, int32_t* new_number) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(source, &s);
  Handle* t = h ? handle_of(target, &s) : nullptr;
  if (!t) return s;
  if (length < -1 || target_length < -1 || number < 0) return is_st::bad_request;
  ItemRow row;
  ItemPlace place;
  std::vector<ItemRow> rows;
  if (failed(s = source_row(h, name, length, number, &row))) return s;
  if (failed(s = target_place(t, target_name, target_length, &place))) return s;
  if (failed(s = h->store->db->subtree(row.id, &rows))) return s;
  if (rows.empty()) return is_st::not_found;
  if (target_length == -1) return copy_into(t, *h->store->db, rows);
  int32_t used = 0;
  s = copy_as(t, *h->store->db, place, new_number ? *new_number : 0, rows, &used);
  if (!failed(s) && new_number) *new_number = used;
  return s;
}

Status xysmove(IsHandle source, const char* name, int32_t length, int32_t number, IsHandle target,
               const char* target_name, int32_t target_length, int32_t* new_number) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(source, &s);
  Handle* t = h ? handle_of(target, &s) : nullptr;
  if (!t) return s;
  if (length < 0 || target_length < 0 || number < 0) return is_st::bad_request;
  ItemPlace from, place;
  ItemRow row;
  if (failed(s = writable_directory(h)) || failed(s = resolve_place(h, name, length, number, &from))) return s;
  if (from.self) return is_st::bad_request;
  if (failed(s = place_row(h, from, false, &row))) return s;
  if (failed(s = target_place(t, target_name, target_length, &place))) return s;
  int32_t wanted = new_number ? *new_number : 0;
  int32_t used = 0;
  if (h->store == t->store) {
    s = move_within(t, row, place, wanted, &used);
  } else {
    // Another store: copy, and delete the source only once the copy is
    // committed, which a write transaction still open in the target would defer.
    std::vector<ItemRow> rows;
    s = t->store->db->in_write() ? is_st::in_use : h->store->db->subtree(row.id, &rows);
    if (!failed(s)) s = rows.empty() ? is_st::not_found : copy_as(t, *h->store->db, place, wanted, rows, &used);
    StoreDb& db = *h->store->db;
    if (!failed(s)) s = in_transaction(db, [&] { return db.remove_tree(row.id); });
  }
  if (!failed(s) && new_number) *new_number = used;
  return s;
}
