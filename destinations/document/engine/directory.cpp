// The directory of a library: the stored tables of its document directory,
// each name once (the entry whose copy number is the store's lowest of that
// name, item 2804), in alphabetical order, as members of type DATA.
#include <algorithm>
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "host/letter_case.h"
#include "host/methods.h"
#include "hostcm/entry_keys.h"

namespace edoc {
namespace {
constexpr int32_t kReadFollowing = 1;
constexpr int32_t kAlphabetical = 3;   // the iterator's listing order
constexpr int32_t kThisLevel = 0;      // levels below the directory: none
constexpr int32_t kNotSystemItems = -257;

// The entry the iterator gives with the items asked; `over` at the end.
struct Walked {
  bool over = false;
  doc_entry_ext header{};
  ListedMember member;
  int32_t number = 0;
  int32_t lowest = 0;
};

Status next_entry(Object* iterator, Walked* w) {
  AttributeItem items[] = {item_of(attr::positional, ty::flag),      item_i32(attr::entry_type_mask, kNotSystemItems),
                           item_of(attr::entry_info, ty::pointer),   item_of(attr::name, ty::text),
                           item_of(attr::label, ty::text),          item_of(attr::entry_modified, ty::dbl),
                           item_of(attr::node_size, ty::dbl),       item_of(attr::number, ty::i32),
                           item_of(attr::store_integer, ty::i32)};
  Status s = send(iterator, sel::next, std::span<AttributeItem>(items));
  if (failed(s)) return s;
  w->over = s == 0 && item_int(items[0]);
  if (w->over || s != 0) return s;  // a link that leads nowhere is passed over
  w->header = doc_entry_ext{};
  if (items[2].v.ptr) decode_doc_entry_ext(static_cast<const uint8_t*>(items[2].v.ptr), &w->header);
  w->member.name = upper_case(items[3].text_view().substr(0, kNameLength));
  w->member.label = std::string(items[4].text_view().substr(0, kLabelLength));
  w->member.modified = items[5].v.d;
  w->member.size = items[6].v.d;
  w->number = items[7].v.i32;
  w->lowest = items[8].v.i32;
  return 0;
}

// Walks the directory and keeps the members.
Status list_members(LibraryRecord* library, DirectoryBlock* dir) {
  AttributeItem attach[] = {item_obj_out(attr::positional), item_text(attr::positional, library->directory),
                            item_i32(attr::access, kReadFollowing), item_i32(attr::walk_order, kAlphabetical),
                            item_i32(attr::depth_limit, kThisLevel)};
  Status s = send(library->document.object, sel::new_iter, std::span<AttributeItem>(attach));
  Object* iterator = attach[0].type == ty::object ? attach[0].v.obj : nullptr;
  if (failed(s)) return eng_st::no_directory;
  Walked w;
  while (!failed(s = next_entry(iterator, &w)) && !w.over) {
    if (s != 0 || !(w.header.app_data & kTableKinds) || w.lowest != w.number) continue;
    dir->members.push_back(w.member);
  }
  if (iterator) {
    send(iterator, sel::detach);
    host_delete(iterator);
  }
  std::sort(dir->members.begin(), dir->members.end(),
            [](const ListedMember& a, const ListedMember& b) { return a.name < b.name; });
  return failed(s) ? eng_st::no_directory : 0;
}
}  // namespace

Status ydedopn(void* library, int32_t, void** directory) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (!directory) return st::bad_item;
  auto* dir = new (std::nothrow) DirectoryBlock;
  if (!dir) return st::out_of_memory;
  dir->library = record;
  Status s = list_members(record, dir);
  if (failed(s)) {
    delete dir;
    return s;
  }
  *directory = dir;
  return 0;
}

Status ydedrd(void* directory, EngineDirEntry* entry) {
  auto* dir = static_cast<DirectoryBlock*>(directory);
  if (!dir || !assigned(dir->library)) return eng_st::not_assigned;
  if (!entry) return st::bad_item;
  if (dir->next >= dir->members.size()) return eng_st::end;
  const ListedMember& m = dir->members[dir->next++];
  pad(m.name, entry->member.name, sizeof entry->member.name);
  entry->member.length = static_cast<int16_t>(m.name.size());
  pad(kDataType, entry->member.type, sizeof entry->member.type);
  entry->size = m.size;
  entry->modified = m.modified;
  pad(m.label, entry->label, sizeof entry->label);
  return 0;
}

Status ydedcls(void* directory) {
  delete static_cast<DirectoryBlock*>(directory);
  return 0;
}

}  // namespace edoc
