// The directory of a library: the stored tables of its document directory,
// each name once (the entry whose copy number is the store's lowest of that
// name, item 2804), in alphabetical order, as members of type DATA.
#include <algorithm>
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "host/core/letter_case.h"

namespace edoc {
namespace {
// Walks the directory and keeps its stored tables, each name once.
Status list_members(LibraryRecord* library, DirectoryBlock* dir) {
  Status s = walk_directory(library->document.object, library->directory, [dir](const WalkedEntry& e) {
    if ((e.facts.kinds & kTableKinds) && e.lowest == e.number)
      dir->members.push_back({upper_case(e.name), e.facts.label, e.facts.size, e.facts.modified});
    return true;
  });
  std::sort(dir->members.begin(), dir->members.end(),
            [](const ListedMember& a, const ListedMember& b) { return a.name < b.name; });
  return failed(s) ? eng_st::no_directory : 0;
}
}  // namespace

Status ydedopn(void* library, int32_t flags, void** directory) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (!directory) return st::bad_item;
  auto* dir = new (std::nothrow) DirectoryBlock;
  if (!dir) return st::out_of_memory;
  dir->library = record;
  dir->extended = (flags & engine_flag::extended) != 0;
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
  // The extended information goes in the entry itself: the host copies it
  // before the next read, so nothing is kept for it between reads.
  entry->size = dir->extended ? m.size : 0;
  entry->modified = dir->extended ? m.modified : 0;
  pad(m.label, entry->label, sizeof entry->label);
  return 0;
}

Status ydedcls(void* directory) {
  delete static_cast<DirectoryBlock*>(directory);
  return 0;
}

}  // namespace edoc
