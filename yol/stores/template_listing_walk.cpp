// The listing's walk through a template store: folders (their contents first),
// templates with their type and size, links; or, with a source writer, the
// source of each template and link instead.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "yol/paths/item_store_names.h"
#include "yol/persist/property_bags.h"
#include "hostcm/tagged_cursor.h"
#include "yol/stores/template_listing_internal.h"
#include "yol/stores/template_lookup.h"
#include "yol/stores/template_source.h"

namespace {
constexpr int32_t kBriefInfo = 0x8a;
constexpr int32_t kFullInfo = 0x1cb4;
constexpr int32_t kMaxDepth = 128;  // folder levels; a deeper store is not a template store
constexpr size_t kTypeLength = sizeof(ListingEntry::type_text) - 1;

struct Walk {
  ListingState& state;
  int32_t depth = 0;
};

std::string_view view(const char* text, int32_t length) {
  return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// An item path of the store as the listing shows it: no leading separator,
// "." between levels.
std::string dotted(std::string_view path) {
  if (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  std::string text(path);
  std::replace(text.begin(), text.end(), '\\', '.');
  return text;
}

std::string_view without_trailing_blanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A zero-terminated copy in the listing's pool as a text cell; false when out of memory.
bool pool_text(Pool* pool, std::string_view text, ListingText* cell) {
  text = text.substr(0, INT16_MAX);
  auto* copy = static_cast<char*>(pool_alloc(pool, static_cast<int64_t>(text.size()) + 1));
  if (!copy) return false;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  *cell = {static_cast<int16_t>(text.size()), static_cast<int16_t>(text.size()), copy};
  return true;
}

// A new entry with the item's texts, time and size; the lengths measured.
Status make_entry(ListingState& s, const StoreInfo& info, ListingEntry** out) {
  auto* e = static_cast<ListingEntry*>(pool_alloc(s.pool, sizeof(ListingEntry)));
  const std::string_view label = without_trailing_blanks(view(info.label, info.label_length));
  const std::string_view target = info.kind == is_kind::link ? view(info.target, info.target_length) : "";
  if (!e || !pool_text(s.pool, dotted(view(info.path, info.path_length)), &e->path) ||
      !pool_text(s.pool, dotted(target), &e->link) || !pool_text(s.pool, label, &e->label))
    return st::out_of_memory;
  e->created = info.created;
  e->size = info.size;
  e->type = {0, 0, e->type_text};
  s.paths.take(info.path_length);
  s.links.take(size32(target.size()));
  s.labels.take(size32(label.size()));
  s.labels.take_words(label);
  *out = e;
  return 0;
}

// Counts the entry with its type text (at most 11 characters kept).
Status add_entry(ListingState& s, ListingEntry* e, std::string_view type) {
  type = type.substr(0, kTypeLength);
  std::memcpy(e->type_text, type.data(), type.size());
  e->type = {static_cast<int16_t>(type.size()), static_cast<int16_t>(type.size()), e->type_text};
  s.largest_size = std::max(s.largest_size, e->size);
  s.longest_type = std::max(s.longest_type, size32(type.size()));
  try {
    s.entries.push_back(e);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

// A template's or link's source through the source writer.
Status write_source(ListingState& s, const StoreInfo& info) {
  const std::string name = dotted(view(info.path, info.path_length));
  char library[kSourceLibraryCell], member[kSourceMemberCell];
  const std::string lib = osm_entry_library(*s.store), mem = osm_entry_member(*s.store);
  const int16_t lengths[2] = {static_cast<int16_t>(lib.size()), static_cast<int16_t>(mem.size())};
  std::memcpy(library, &lengths[0], 2);
  std::memcpy(library + 2, lib.data(), lib.size());
  std::memcpy(member, &lengths[1], 2);
  std::memcpy(member + 2, mem.data(), mem.size());
  const int32_t options = srcopt::empty_line | (s.follow_links ? srcopt::follow_links : 0);
  Status st = yolsrc(s.context, s.source, name.data(), size32(name.size()), s.source_value, library,
                     member, options);
  if (!failed(st)) ++s.sources;
  return st;
}

// The class name in a template's "_type_" member, in its usual spelling.
Status template_type(IsHandle directory, std::string* type) {
  OpenRecord record{};
  IsHandle member = 0;
  Status s = xysopen(directory, &member, kTypeMember, sizeof kTypeMember - 1, nullptr, is_kind::member,
                     is_access::read | is_access::whole, &record);
  if (failed(s)) return s;
  TaggedCursor cursor(record.buffer, record.length);
  int16_t tag = 0;
  std::string_view package, class_name;
  const bool ok = cursor.read_i16(&tag) == 0 && tag == tag::package && cursor.read_counted_text(&package) == 0 &&
                  package.size() <= kMaxPackageName && cursor.read_i16(&tag) == 0 && tag == tag::class_name &&
                  cursor.read_counted_text(&class_name) == 0 && class_name.size() <= kMaxClassName;
  type->assign(class_name);
  xysclos(member, 0);
  if (!ok) return st::stream_unreadable;
  yolnorm(type->data(), size32(type->size()), 0);
  return 0;
}

Status walk_item(Walk& w, IsHandle parent, const std::string& name, int64_t* size_counter);

// Every child of an open directory.
Status walk_directory(Walk& w, IsHandle directory, int64_t* size_counter) {
  if (++w.depth > kMaxDepth) return st::stream_unreadable;
  DirectoryRecord record;
  Status s = 0;
  while ((s = itemstore_next_entry(directory, &record)) == 0) {
    std::string child(record.name, std::min<size_t>(record.name_length, sizeof record.name));
    if (record.number > 1) child += "#" + std::to_string(record.number);
    if (failed(s = walk_item(w, directory, child, size_counter))) break;
  }
  --w.depth;
  return failed(s) ? s : 0;
}

// Opens a directory below parent and walks its children.
Status walk_below(Walk& w, IsHandle parent, const std::string& name, int64_t* size_counter) {
  IsHandle directory = 0;
  Status s = xysopen(parent, &directory, name.data(), size32(name.size()), nullptr, is_kind::directory,
                     is_access::read, nullptr);
  if (failed(s)) return s;
  s = walk_directory(w, directory, size_counter);
  xysclos(directory, 0);
  return s;
}

// A template: its type from "_type_", its size from its members.
Status template_entry(Walk& w, IsHandle parent, const std::string& name, ListingEntry* e) {
  IsHandle directory = 0;
  Status s = xysopen(parent, &directory, name.data(), size32(name.size()), nullptr, is_kind::directory,
                     is_access::read, nullptr);
  if (failed(s)) return s;
  std::string type;
  int64_t size = 0;
  s = template_type(directory, &type);
  if (!failed(s)) s = walk_directory(w, directory, &size);
  xysclos(directory, 0);
  if (failed(s)) return s;
  e->size = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  return add_entry(w.state, e, type);
}

enum class ItemKind { member, link, folder, template_directory, other };

// A directory is a folder or a template by its item record (a 4-byte record:
// by the host's own kind).
ItemKind kind_of(const StoreInfo& info) {
  if (info.kind == is_kind::member) return ItemKind::member;
  if (info.kind == is_kind::link) return ItemKind::link;
  if (info.kind != is_kind::directory) return ItemKind::other;
  const bool old_style = !info.info || info.info_length <= 4;
  const int32_t kind = item_record_kind(info.info, info.info_length, info.entry_type);
  if (kind == (old_style ? itemkind::old_folder : itemkind::folder)) return ItemKind::folder;
  if (kind == (old_style ? itemkind::old_item : itemkind::item)) return ItemKind::template_directory;
  return ItemKind::other;
}

// Source form: templates and links write their source; folders are walked.
Status walk_for_source(Walk& w, IsHandle parent, const std::string& name, const StoreInfo& info, ItemKind kind) {
  if (kind == ItemKind::link || kind == ItemKind::template_directory) return write_source(w.state, info);
  return kind == ItemKind::folder ? walk_below(w, parent, name, nullptr) : 0;
}

Status walk_item(Walk& w, IsHandle parent, const std::string& name, int64_t* size_counter) {
  StoreInfo info{};
  const auto length = size32(name.size());
  Status s = xysinfo(parent, &info, name.data(), length, 0, kBriefInfo);
  if (failed(s)) return s;
  if (size_counter) {  // inside a template's directory
    *size_counter += std::max(info.size, 0);
    return 0;
  }
  if (failed(s = xysinfo(parent, &info, name.data(), length, 0, kFullInfo))) return s;
  const ItemKind kind = kind_of(info);
  if (kind == ItemKind::member) return 0;
  if (w.state.source) return walk_for_source(w, parent, name, info, kind);
  ListingEntry* e = nullptr;
  if (failed(s = make_entry(w.state, info, &e))) return s;
  switch (kind) {
    case ItemKind::link:
      return add_entry(w.state, e, "Link");
    case ItemKind::folder:  // its contents first
      e->size = 0;
      s = walk_below(w, parent, name, nullptr);
      return failed(s) ? s : add_entry(w.state, e, "Dir");
    case ItemKind::template_directory:
      return template_entry(w, parent, name, e);
    default:
      return add_entry(w.state, e, "");
  }
}
}  // namespace

Status listing_walk(ListingState& state, const std::string& start) {
  Walk w{state};
  if (start == "\\") return walk_below(w, state.store->store, start, nullptr);
  return walk_item(w, state.store->store, start, nullptr);
}
