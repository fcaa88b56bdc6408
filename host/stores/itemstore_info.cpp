// Information on items, their attributes, the store's attribute word, and
// deleting items.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/core/narrowing.h"
#include "host/stores/itemstore_items.h"
#include "host/stores/itemstore_internal.h"

namespace {
// A link's target: the text of its one "*S" record (an int32 count and the
// bytes); empty when the record is not exactly that.
std::string link_target(const std::vector<uint8_t>& data) {
  if (data.size() < 4) return {};
  uint32_t count = be::load32(data.data());
  if (count != data.size() - 4) return {};
  return std::string(reinterpret_cast<const char*>(data.data()) + 4, count);
}

int32_t store_flags(const Handle& h) {
  int32_t flags = h.store->db->flags() & is_store_flag::temporary;
  if (!h.store_writable) flags |= is_store_flag::read_handle;
  if (!h.store->db->writable() || host_library_read_only(h.store->library)) flags |= is_store_flag::read_only;
  return flags;
}

// The size an information call reports: a member's bytes, at most INT32_MAX.
int32_t reported_size(const ItemRow& row) { return static_cast<int32_t>(std::min<int64_t>(row.size, INT32_MAX)); }

void pad(const std::string& text, char* field, size_t size) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// The row an information call is about: the handle's own item (length -1), or
// the item at a path under it. A member not yet stored answers what its close
// will store.
Status info_row(Handle* h, const char* name, int32_t length, int32_t number, ItemRow* row, bool* own) {
  *own = length == -1;
  if (*own) {
    if (h->item == 0) {
      *row = h->pending;
      row->size = h->writer.size();
      row->data.clear();
      return 0;
    }
    return h->store->db->get(h->item, false, row);
  }
  ItemPlace place;
  Status s = resolve_place(h, name, length, number, &place);
  return failed(s) ? s : place_row(h, place, false, row);
}

// A directory's count is checked against its rows, which takes a pass over
// them, and a member's is a query of its own: it is made only for a request
// that asks for it (or for everything), so that reading the header of an
// item stays one row's work.
constexpr int32_t kInfoAll = 1;  // a request for every field
bool count_asked(int32_t request) { return request == 0 || (request & (kInfoAll | is_info::count)) != 0; }

Status fill_info(Handle* h, ItemRow& row, bool store_itself, int32_t request, StoreInfo* b) {
  StoreDb& db = *h->store->db;
  Status s = 0;
  if (row.id != 0) {
    s = db.row_path(row, &h->info_path);
  } else {  // a member not stored yet: where its close will put it
    s = db.path(row.parent, &h->info_path);
    if (h->info_path.size() > 1) h->info_path.push_back('\\');
    h->info_path += row.name;
    if (row.number != 1) h->info_path += "#" + std::to_string(row.number);
  }
  h->info_target.clear();
  if (!failed(s) && row.kind == is_kind::link && row.id != 0) {
    ItemRow full;
    s = db.get(row.id, true, &full);
    h->info_target = link_target(full.data);
  }
  int32_t count = 0;
  if (!failed(s) && row.kind == is_kind::directory && count_asked(request)) s = db.child_count(row.id, &count);
  if (!failed(s) && row.kind != is_kind::directory && row.id != 0 && count_asked(request))
    s = db.highest_number(row.parent, row.name, &count);
  if (failed(s)) return s;
  h->info_block = std::move(row.info);
  h->info_label = std::move(row.label);
  *b = StoreInfo{};
  b->kind = store_itself ? is_kind::store : row.kind;
  b->entry_type = row.entry_type;
  b->path = h->info_path.data();
  b->path_length = size32(h->info_path.size());
  b->info = h->info_block.empty() ? nullptr : reinterpret_cast<const uint8_t*>(h->info_block.data());
  b->info_length = size32(h->info_block.size());
  b->target = h->info_target.empty() ? nullptr : h->info_target.data();
  b->target_length = size32(h->info_target.size());
  b->label = h->info_label.empty() ? nullptr : h->info_label.data();
  b->label_length = size32(h->info_label.size());
  b->count = count;
  b->size = reported_size(row);
  b->number = row.number;
  b->flags = store_flags(*h);
  b->store_name_length = static_cast<int16_t>(std::min<size_t>(h->store->member.size(), sizeof b->store_name));
  pad(h->store->member, b->store_name, sizeof b->store_name);
  b->use_count = row.use_count;
  b->date_stamp = row.modified;
  b->created = row.created;
  pad(h->store->library, b->library, sizeof b->library);
  return 0;
}

// Attributes of a member that is not stored yet change in what its close stores.
void update_pending(Handle* h, int32_t selector, const OpenRecord* block, const std::string& info,
                    const std::string& label) {
  if (selector & is_attr::use_count) h->pending.use_count = block->offset;
  if (selector & is_attr::info) h->pending.info = info;
  if (selector & is_attr::label) h->pending.label = label;
  if (h->item == 0) h->replace_attributes = true;  // made at the close with these attributes
}
}  // namespace

Status xysinfo(IsHandle handle, StoreInfo* block, const char* name, int32_t length, int32_t number,
               int32_t request) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  if (!block || length < -1) return is_st::bad_request;
  ItemRow row;
  bool own = false;
  s = info_row(h, name, length, number, &row, &own);
  if (failed(s)) return s;
  return fill_info(h, row, own && h->kind == is_kind::store, request, block);
}

Status xysattu(IsHandle handle, const char* name, int32_t length, int32_t number, int32_t selector,
               const OpenRecord* block) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  const int32_t known = is_attr::use_count | is_attr::info | is_attr::label;
  if (!block || selector == 0 || (selector & ~known) != 0 || length < -1) return is_st::bad_request;
  if (!h->store_writable || !h->store->db->writable()) return is_st::access;
  std::string info, label;
  s = record_texts(block, &info, &label);
  if (failed(s)) return s;
  // A member open for writing stores its attributes at its close: they change there too.
  bool pending = length == -1 && h->writing && (h->kind == is_kind::member || h->kind == is_kind::link);
  if (pending) update_pending(h, selector, block, info, label);
  if (pending && h->item == 0) return 0;
  int64_t item = h->item;
  if (length != -1) {
    ItemPlace place;
    ItemRow row;
    s = resolve_place(h, name, length, number, &place);
    if (!failed(s)) s = place_row(h, place, false, &row);
    if (failed(s)) return s;
    item = row.id;
  }
  StoreDb& db = *h->store->db;
  return in_transaction(db, [&]() -> Status {
    Status r = 0;
    if (selector & is_attr::use_count) r = db.set_use_count(item, block->offset);
    if (!failed(r) && (selector & is_attr::info)) r = db.set_info(item, info);
    if (!failed(r) && (selector & is_attr::label)) r = db.set_label(item, label);
    return r;
  });
}

Status xysattr(IsHandle handle, int32_t kind, int32_t* word) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  if (kind != 1 || !word) return is_st::bad_request;
  *word = store_flags(*h);
  return 0;
}

Status xysstat(IsHandle handle, StoreState* state) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  if (!state) return is_st::bad_request;
  std::memset(state, 0, sizeof *state);
  struct stat file {};
  if (::stat(h->store->file.c_str(), &file) != 0) return is_st::io_failed;
  state->flags = store_flags(*h);
  state->store_handles = h->store->store_handles;
  state->file_bytes = static_cast<int64_t>(file.st_size);
  return 0;
}

Status xysdel(IsHandle directory, const char* name, int32_t length, int32_t number) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(directory, &s);
  if (!h) return s;
  if (failed(s = writable_directory(h))) return s;
  ItemPlace place;
  ItemRow row;
  s = resolve_place(h, name, length, number, &place);
  if (!failed(s) && place.self) s = is_st::bad_request;  // a directory is deleted from its parent
  if (!failed(s)) s = place_row(h, place, false, &row);
  if (failed(s)) return s;
  StoreDb& db = *h->store->db;
  return in_transaction(db, [&] { return db.remove_tree(row.id); });
}

Status itemstore_items_from(IsHandle directory, std::string_view name, int32_t number, int32_t most,
                            std::vector<StoredItem>* out) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(directory, &s);
  if (!h) return s;
  if (!out || most < 1 || number < 1 || name.empty()) return is_st::bad_request;
  if (h->kind != is_kind::store && h->kind != is_kind::directory) return is_st::wrong_kind;
  out->clear();
  StoreDb& db = *h->store->db;
  std::vector<ItemRow> rows;
  if (failed(s = db.items_from(h->item, name, number, most, &rows))) return s;
  if (rows.empty()) return is_st::not_found;
  out->reserve(rows.size());
  for (ItemRow& row : rows) {
    std::string path;
    if (failed(s = db.row_path(row, &path))) return s;
    out->push_back({std::move(row.name), row.number, row.kind, reported_size(row), row.use_count, row.created,
                    row.modified, std::move(row.info), std::move(row.label), std::move(path)});
  }
  return 0;
}
