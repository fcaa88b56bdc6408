// Named translation tables read from library members (trantab).
#include "hostcm/translation_tables.h"

#include <cstring>
#include <string_view>

#include "host/core/anchor.h"
#include "host/stores/files.h"
#include "hostcm/strings.h"

namespace {
constexpr char kMemberType[] = "TRANTAB ";

struct Alias {
  std::string_view name;
  std::string_view table;
};
// Tables that ship under a neighbouring language's name.
constexpr Alias kAliases[] = {{"NORWEGIA", "DANISH"}, {"FINNISH", "SWEDISH"}};

// table_block copies `length` bytes without a check of its own, so the public routines must pass
// this test first.
bool valid(const TableName* name) {
  return name && name->length >= 1 && name->length <= static_cast<int16_t>(sizeof name->name);
}

// The name must already be within bounds. Library and catalog are blank, the bytes after the name
// stay zero, and a record size is set for writing alone.
FileNameBlock table_block(const char* name, int16_t length, int32_t direction) {
  FileNameBlock b{};
  std::memset(b.library, ' ', sizeof b.library);
  std::memset(b.catalog, ' ', sizeof b.catalog);
  std::memcpy(b.type, kMemberType, sizeof b.type);
  b.name_length = length;
  std::memcpy(b.name, name, static_cast<size_t>(length));
  b.direction = direction;
  if (direction == file_write) b.record_size = 2 * kTableSize;
  return b;
}

// The block of the alias of the block's name, if it has one.
bool alias_block(const FileNameBlock& b, FileNameBlock* out) {
  // Trailing blanks are cut so that a padded name still matches. The comparison is case-sensitive
  // and relies on open_table having uppercased the name.
  std::string_view name(b.name, static_cast<size_t>(wzstrip(b.name, b.name_length)));
  for (const Alias& a : kAliases) {
    if (name != a.name) continue;
    *out = table_block(a.table.data(), static_cast<int16_t>(a.table.size()), file_read);
    return true;
  }
  return false;
}

// Reads one table record; a record of another size is a damaged entry.
Status read_table(HostFile* f, uint8_t* table, int32_t* id) {
  int32_t length = 0;
  Status s = xhoread(f, table, kTableSize, &length, id);
  // The buffer holds exactly one table: a longer record shows up as this status, a shorter one in
  // the length test below. End of file passes through for the caller to interpret.
  if (status_is(s, file_st::record_too_long)) return st::stream_unreadable;
  if (s != 0) return s;
  return length == kTableSize ? 0 : st::stream_unreadable;
}

Status open_table(const TableName* name, HostFile** f) {
  FileNameBlock b = table_block(name->name, name->length, file_read);
  const uint8_t* upper = host_anchor()->upper;
  for (int16_t i = 0; i < b.name_length; ++i)
    b.name[i] = static_cast<char>(upper[static_cast<uint8_t>(b.name[i])]);
  Status s = xhoopen(&b, f);
  FileNameBlock alias{};
  // The alias is tried only when the requested entry is missing, so a real NORWEGIA table wins
  // over DANISH. If the alias is opened, its status replaces the first one.
  if (status_is(s, st::entry_not_found) && alias_block(b, &alias)) s = xhoopen(&alias, f);
  return s;
}

TableName name_of(const char* name8) {
  TableName n{};
  // A null or blank name becomes length 0, which valid() then rejects as a bad request.
  n.length = static_cast<int16_t>(name8 ? wzstrip(name8, 8) : 0);
  if (n.length > 0) std::memcpy(n.name, name8, static_cast<size_t>(n.length));
  return n;
}
}  // namespace

Status zgettab(const TableName* name, uint8_t* first, uint8_t* second) {
  // With no table wanted the answer is success, before the name is even looked at.
  if (!first && !second) return 0;
  if (!valid(name)) return file_st::bad_request;
  HostFile* f = nullptr;
  Status s = open_table(name, &f);
  if (failed(s)) return s;
  // Records land here first, so a failed or damaged read leaves the caller's table as it was.
  uint8_t record[kTableSize];
  int32_t id = 0;
  s = read_table(f, record, &id);
  if (s == st::end_of_file || failed(s)) {
    xhoclos(f);
    return s == st::end_of_file ? trantab_st::empty : s;
  }
  // The entry holds just a second table if its first record carries that id. `second` is filled
  // when wanted, and a caller who also asked for `first` gets only_second with `first` unchanged.
  if (id == kSecondTableId) {
    if (second) std::memcpy(second, record, kTableSize);
    xhoclos(f);
    return first ? trantab_st::only_second : 0;
  }
  if (first) std::memcpy(first, record, kTableSize);
  if (!second) return xhoclos(f);
  s = read_table(f, record, &id);
  xhoclos(f);
  // By now `first` has been delivered if it was wanted, so this status means a partial result and
  // not an empty one.
  if (s == st::end_of_file) return trantab_st::no_second;
  if (!failed(s)) std::memcpy(second, record, kTableSize);
  return s;
}

Status zgetttb(const char* name, uint8_t* first, uint8_t* second) {
  TableName n = name_of(name);
  return zgettab(&n, first, second);
}

Status zputtab(const TableName* name, const uint8_t* first, const uint8_t* second) {
  if (!valid(name)) return file_st::bad_request;
  FileNameBlock b = table_block(name->name, name->length, file_write);
  HostFile* f = nullptr;
  Status s = xhoopen(&b, &f);
  if (failed(s)) return s;
  // The first table must precede the second, since zgettab takes a leading second-table record to
  // mean there is no first. A failed first write skips the second.
  if (first) s = xhowrit(f, first, kTableSize, kFirstTableId);
  if (!failed(s) && second) s = xhowrit(f, second, kTableSize, kSecondTableId);
  // The file is closed even after a failed write, and the write's failure outranks the status of
  // the close.
  Status closed = xhoclos(f);
  return failed(s) ? s : closed;
}

Status zputttb(const char* name, const uint8_t* first, const uint8_t* second) {
  TableName n = name_of(name);
  return zputtab(&n, first, second);
}
