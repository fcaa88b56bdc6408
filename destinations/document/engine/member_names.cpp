// Member names: whether a member exists, deleting and renaming one. Only
// stored tables are members: anything else of the name is left alone.
#include "destinations/document/engine/engine_internal.h"
#include "host/classes/methods.h"

namespace edoc {
namespace {
// The stored table a member name addresses (its lowest copy, by its number),
// or the note eng_st::member_absent when there is none.
Status table_path(LibraryRecord* library, const EngineMemberName* member, std::string* path) {
  if (!member || !data_type(*member)) return eng_st::member_absent;
  const std::string name = member_text(*member);
  if (name.empty()) return eng_st::member_absent;
  WalkedEntry entry;
  Status s = find_entry(library->document.object, library->directory, name, kNoSequence, &entry);
  if (s != 0) return failed(s) ? s : eng_st::member_absent;
  if (!(entry.facts.kinds & kTableKinds)) return eng_st::member_absent;
  *path = member_path(library->directory, entry.name, entry.number);
  return 0;
}
}  // namespace

Status ydexist(void* library, const EngineMemberName* member) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  std::string path;
  return table_path(record, member, &path);
}

Status ydedel(void* library, const EngineMemberName* member) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (record->read_only) return eng_st::not_writable;
  std::string path;
  Status s = table_path(record, member, &path);
  if (s != 0) return s;
  return send(record->document.object, sel::delete_storage, item_text(attr::positional, path));
}

Status ydernm(void* library, const EngineMemberName* member, const EngineMemberName* to) {
  LibraryRecord* record = assigned(library);
  if (!record) return eng_st::not_assigned;
  if (record->read_only) return eng_st::not_writable;
  std::string path;
  Status s = table_path(record, member, &path);
  if (s != 0) return s;
  const std::string name = to ? member_text(*to) : std::string();
  if (name.empty()) return eng_st::member_absent;
  return send(record->document.object, sel::rename_storage, item_text(attr::positional, path),
              item_text(attr::name, name));
}

}  // namespace edoc
