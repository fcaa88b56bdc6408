// Routines the engine's entry points share: names and paths of members, the
// physical name, texts of string handles and the facts of a document entry.
#include <algorithm>
#include <cstring>

#include "destinations/document/engine/engine_internal.h"
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/classes/methods.h"
#include "hostcm/entry_keys.h"
#include "yol/include/yol_services.h"

namespace edoc {
namespace {
constexpr int32_t kReadFollowing = 1;  // properties and listings: read, links followed
constexpr size_t kMostLevelName = 32;
constexpr int32_t kAlphabetical = 3;   // the iterator's listing order
constexpr int32_t kThisLevel = 0;      // levels below the directory: none
constexpr int32_t kNotSystemItems = -257;

// The next entry of an iterator; *over at the end, 1 for a link that leads nowhere.
Status next_entry(Object* iterator, WalkedEntry* e, bool* over) {
  // The results below are read back by their index in this list, so a new item belongs at the end
  // or the indexes must move with it.
  AttributeItem items[] = {item_of(attr::positional, ty::flag),    item_i32(attr::entry_type_mask, kNotSystemItems),
                           item_of(attr::entry_info, ty::pointer), item_of(attr::name, ty::text),
                           item_of(attr::label, ty::text),         item_of(attr::entry_created, ty::dbl),
                           item_of(attr::entry_modified, ty::dbl), item_of(attr::node_size, ty::dbl),
                           item_of(attr::number, ty::i32),         item_of(attr::store_integer, ty::i32)};
  Status s = send(iterator, sel::next, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  *over = s == 0 && item_int(items[0]);
  // On either outcome the entry keeps what the previous step put in it, so a caller must not look
  // at it unless the status is 0 and *over is false.
  if (*over || s != 0) return s;
  // Zeroed first, so an entry that comes without its info record gets kinds and type 0.
  doc_entry_ext h{};
  if (items[2].v.ptr) decode_doc_entry_ext(static_cast<const uint8_t*>(items[2].v.ptr), &h);
  e->facts.kinds = h.app_data;
  e->facts.type = h.type_flags;
  e->name = std::string(items[3].text_view());
  e->facts.label = std::string(items[4].text_view().substr(0, kLabelLength));
  e->facts.created = items[5].v.d;
  e->facts.modified = items[6].v.d;
  e->facts.size = items[7].v.d;
  e->number = items[8].v.i32;
  e->lowest = items[9].v.i32;
  return 0;
}

// One level of a directory path: a name of 1 to 32 characters without "\",
// optionally "#" and a copy number.
bool level_ok(std::string_view level) {
  // The last "#" splits the level, so "A#B#2" is the name "A#B" with copy 2, while "A#" and "A#B"
  // are refused because digits must follow.
  const size_t hash = level.rfind('#');
  std::string_view name = level;
  if (hash != std::string_view::npos) {
    const std::string_view number = level.substr(hash + 1);
    if (number.empty() || !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    name = level.substr(0, hash);
  }
  // The length limit counts the name alone, without "#" and the copy number; "^" and "^^" are
  // refused even with a number after them.
  return !name.empty() && name.size() <= kMostLevelName && (name != "^" && name != "^^");
}

// The document name must be library.member of a library that is assigned:
// it names a store, never a file.
bool document_name_ok(std::string_view name) {
  // The first dot divides the name; for "A.B.C" the member check gets "B.C".
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return false;
  std::string library, member;
  if (!libname::library(name.substr(0, dot), &library) || library.empty() ||
      !libname::member(name.substr(dot + 1), &member))
    return false;
  LibraryInfo info{};
  pad(library, info.name, sizeof info.name);
  return !failed(xhlinf2(&info));
}
}  // namespace

// Calls visit for each entry of one directory level until it returns false. Stopping early also
// returns 0, so a caller that needs to know whether it found something must keep that itself, as
// find_entry does with its hit flag.
Status walk_directory(Object* document, const std::string& path, const std::function<bool(const WalkedEntry&)>& visit) {
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, path),
                            item_i32(attr::access, kReadFollowing), item_i32(attr::walk_order, kAlphabetical),
                            item_i32(attr::depth_limit, kThisLevel)};
  Status s = send(document, sel::new_iter, std::span<AttributeItem>(attach));
  // Only a made iterator is ours to delete; the document is the caller's.
  Object* iterator = !failed(s) && attach[0].type == ty::object ? attach[0].v.obj : nullptr;
  if (iterator) {
    WalkedEntry e;
    bool over = false;
    // Status 1, a link that leads nowhere, is neither a failure nor the end: the entry is skipped
    // and the walk goes on.
    while (!failed(s = next_entry(iterator, &e, &over)) && !over)
      if (s == 0 && !visit(e)) break;
  }
  // This runs after a failed step too, and the results of the clean-up are not stored in s, so the
  // walk's own status is what gets returned.
  if (iterator) {
    send(iterator, sel::detach);
    host_delete(iterator);
  }
  // A leftover status 1 from a dead link becomes 0 here.
  return failed(s) ? s : 0;
}

Status find_entry(Object* document, const std::string& directory, std::string_view name, int32_t number,
                  WalkedEntry* found) {
  const std::string wanted = upper_case(name);
  bool hit = false;
  Status s = walk_directory(document, directory, [&](const WalkedEntry& e) {
    // Without a number the entry whose own number equals its lowest is taken: if two copies
    // numbered 2 and 5 both report lowest 2, number 0 picks copy 2, number 5 picks copy 5 and
    // number 3 finds nothing.
    hit = upper_case(e.name) == wanted && e.number == (number > 0 ? number : e.lowest);
    if (hit) *found = e;
    return !hit;
  });
  if (failed(s)) return s;
  return hit ? 0 : eng_st::member_absent;
}

// Fills a fixed field with no zero byte at its end; text longer than the field is cut.
void pad(std::string_view text, char* field, size_t size) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(text.size(), size));
}

// Splits "\work.report\tables\" into the document "WORK.REPORT" and the directory "\tables".
// "\work.report" is refused for want of a second backslash, and "\work.report\" means the top
// directory "\". Both results are written only once every check has passed.
bool parse_physical(std::string_view physical, std::string* document, std::string* directory) {
  if (physical.size() < 2 || physical[0] != '\\') return false;
  const size_t second = physical.find('\\', 1);
  if (second == std::string_view::npos) return false;
  const std::string_view name = physical.substr(1, second - 1);
  std::string_view path = physical.substr(second);
  while (path.size() > 1 && path.back() == '\\') path.remove_suffix(1);
  if (!document_name_ok(name)) return false;
  // Starts after the leading backslash, so the top directory "\" has no level to check; a doubled
  // backslash inside the path gives an empty level, which level_ok refuses.
  for (size_t at = 1; at < path.size();) {
    size_t end = path.find('\\', at);
    if (end == std::string_view::npos) end = path.size();
    if (!level_ok(path.substr(at, end - at))) return false;
    at = end + 1;
  }
  *document = upper_case(name);
  *directory = std::string(path);
  return true;
}

// Null also when the member's library or its document is gone, so the entry points test this one
// result before they touch the member.
MemberBlock* open_member(void* member) {
  auto* m = static_cast<MemberBlock*>(member);
  return m && m->library && m->library->document.object ? m : nullptr;
}

// A negative length counts as 0 and one above kNameLength is cut to it, which keeps the read
// within that many characters.
std::string member_text(const EngineMemberName& member) {
  const size_t length = size_t(std::clamp<int16_t>(member.length, 0, kNameLength));
  std::string out = upper_case(std::string_view(member.name, length));
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// A blank type is accepted as well as the data type.
bool data_type(const EngineMemberName& member) {
  const std::string_view type(member.type, sizeof member.type);
  return type == kDataType || type == "        ";
}

// The top directory is dropped before the separator is added, so "\" and "SALES" give "\SALES" and
// not a doubled backslash; "\tables", "SALES" and 2 give "\tables\SALES#2".
std::string member_path(const std::string& directory, std::string_view member, int32_t sequence) {
  std::string path = directory == "\\" ? std::string() : directory;
  path += "\\";
  path += member;
  if (sequence > 0) path += "#" + std::to_string(sequence);
  return path;
}

// A null handle, a failed lookup and an empty text all give an empty string, so callers cannot
// tell them apart.
std::string handle_text(Object* strings, StringHandle handle) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!handle || failed(yolv::yolgstr(strings, handle, &text, &length)) || !text || length <= 0) return {};
  return std::string(text, size_t(length));
}

// On failure *facts is left unchanged. The path may carry a copy number, as member_path builds it.
Status entry_facts(Object* document, const std::string& path, EntryFacts* facts) {
  AttributeItem items[] = {item_text(attr::positional, path),        item_i32(attr::access, kReadFollowing),
                           item_of(attr::entry_info, ty::pointer),   item_of(attr::entry_created, ty::dbl),
                           item_of(attr::entry_modified, ty::dbl),   item_of(attr::node_size, ty::dbl),
                           item_of(attr::label, ty::text)};
  Status s = send(document, sel::properties, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  doc_entry_ext h{};
  if (items[2].type == ty::pointer && items[2].v.ptr) decode_doc_entry_ext(static_cast<uint8_t*>(items[2].v.ptr), &h);
  facts->kinds = h.app_data;
  facts->type = h.type_flags;
  facts->created = items[3].v.d;
  facts->modified = items[4].v.d;
  facts->size = items[5].v.d;
  facts->label = std::string(items[6].text_view().substr(0, kLabelLength));
  return 0;
}

}  // namespace edoc
