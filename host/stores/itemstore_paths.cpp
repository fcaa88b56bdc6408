// Paths inside a store, and the checks every part of the item store shares.
#include <cstring>

#include "host/stores/itemstore_internal.h"

namespace {
// "name#n" with n a number from 1 up: the copy number, else 0 (the whole text
// is the name).
int32_t copy_number(std::string* name) {
  // The last "#" counts, so "a#b#3" is copy 3 of "a#b".
  size_t hash = name->rfind('#');
  // A "#" with one to ten digits passes, enough for INT32_MAX and too few to overflow the 64-bit
  // sum; "#5" and "a#" stay plain names.
  if (hash == std::string::npos || hash == 0 || hash + 1 == name->size() || name->size() - hash > 11)
    return 0;
  int64_t n = 0;
  for (size_t i = hash + 1; i < name->size(); ++i) {
    char c = (*name)[i];
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > INT32_MAX) return 0;
  // The suffix is cut only after every check has passed, so a rejected one such as "a#0" stays
  // part of the name.
  name->resize(hash);
  return static_cast<int32_t>(n);
}
}  // namespace

// Splits at backslashes: "\a\b#2" sets *from_root and gives a with number 0, then b with number 2.
// Empty text or a lone backslash gives no levels, while a doubled or trailing backslash leaves an
// empty part and fails. After a failure the levels parsed so far remain in the vector.
Status parse_path(std::string_view text, std::vector<PathLevel>* levels, bool* from_root) {
  levels->clear();
  *from_root = !text.empty() && text.front() == '\\';
  if (*from_root) text.remove_prefix(1);
  if (text.empty()) return 0;
  for (;;) {
    size_t cut = text.find('\\');
    std::string_view part = text.substr(0, cut);
    // The 11 extra bytes leave room for "#" and ten digits; the name alone is measured again once
    // the suffix is off.
    if (part.empty() || part.size() > static_cast<size_t>(kIsMaxName) + 11 ||
        part.find('\0') != std::string_view::npos)
      return is_st::bad_name;
    PathLevel level{std::string(part), 0};
    level.number = copy_number(&level.name);
    if (level.name.size() > static_cast<size_t>(kIsMaxName)) return is_st::bad_name;
    levels->push_back(std::move(level));
    if (cut == std::string_view::npos) return 0;
    text.remove_prefix(cut + 1);
  }
}

// Looks up every level but the last, which may therefore name an item still to be created. Without
// levels the place is the handle's own item, or the root for a lone backslash.
Status resolve_place(Handle* h, const char* name, int32_t length, int32_t number, ItemPlace* place) {
  if (length < 0 || (!name && length > 0) || number < 0) return is_st::bad_request;
  if (h->kind != is_kind::store && h->kind != is_kind::directory) return is_st::wrong_kind;
  std::vector<PathLevel> levels;
  bool from_root = false;
  Status s = parse_path(std::string_view(name ? name : "", static_cast<size_t>(length)), &levels, &from_root);
  if (failed(s)) return s;
  int64_t parent = from_root ? StoreDb::kRoot : h->item;
  if (levels.empty()) {
    *place = ItemPlace{};
    place->self = true;
    place->self_item = parent;
    return 0;
  }
  StoreDb& db = *h->store->db;
  for (size_t i = 0; i + 1 < levels.size(); ++i) {
    ItemRow row;
    s = db.find(parent, levels[i].name, levels[i].number, false, &row);
    if (failed(s)) return s;
    if (row.kind != is_kind::directory) return is_st::not_found;
    parent = row.id;
  }
  place->parent = parent;
  place->last = std::move(levels.back());
  // A copy number written in the path wins over the argument; with neither it stays 0.
  if (place->last.number == 0) place->last.number = number;
  place->self = false;
  return 0;
}

Status place_row(Handle* h, const ItemPlace& place, bool with_data, ItemRow* row) {
  StoreDb& db = *h->store->db;
  if (place.self) return db.get(place.self_item, with_data, row);
  return db.find(place.parent, place.last.name, place.last.number, with_data, row);
}

Handle* handle_of(IsHandle id, Status* status) {
  Handle* h = HandleTable::instance().find(id);
  *status = h ? 0 : is_st::bad_handle;
  return h;
}

Status writable_directory(Handle* h) {
  if (h->kind != is_kind::store && h->kind != is_kind::directory) return is_st::wrong_kind;
  // Both the handle and the database under it must allow writing.
  if (!h->store_writable || !h->store->db->writable()) return is_st::access;
  return 0;
}

Status record_texts(const OpenRecord* record, std::string* info, std::string* label) {
  // Clearing comes first, so a null or rejected record leaves both texts empty.
  info->clear();
  label->clear();
  if (!record) return 0;
  if (record->info_length < 0 || record->label_length < 0 || (!record->info && record->info_length > 0) ||
      (!record->label && record->label_length > 0))
    return is_st::bad_request;
  if (record->info_length > kIsMaxInfo || record->label_length > kIsMaxLabel) return is_st::too_long;
  if (record->info_length > 0)
    info->assign(static_cast<const char*>(record->info), static_cast<size_t>(record->info_length));
  if (record->label_length > 0) label->assign(record->label, static_cast<size_t>(record->label_length));
  return 0;
}
