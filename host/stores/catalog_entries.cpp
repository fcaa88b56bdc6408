// Catalog and entry handles over the catalog-entry files (see catalog_entries.h).
#include "host/stores/catalog_entries.h"

#include <cctype>
#include <new>
#include <string>

#include "host/core/assert.h"
#include "host/stores/libraries.h"

// Keeps handles for catalogs and their entries on top of the HostFile services. A catalog handle
// holds checked names and an access mode and has no file of its own. Opening an entry joins those
// names with the entry's name and type into a file name block and opens a file, which reads and
// writes then pass through to. The two handles are tied by `open_entries`, raised when an entry
// opens and lowered when it closes. The catalog cannot be closed until the count is back to 0,
// because an entry points back to its catalog.
struct CatalogHandle {
  std::string library;
  std::string catalog;
  int32_t access = 0;
  int32_t open_entries = 0;
};

// Owns `file`, which xlmclos closes, but borrows `catalog`, which must outlive the entry.
struct EntryHandle {
  CatalogHandle* catalog = nullptr;
  HostFile* file = nullptr;
};

namespace {
// A letter or "_", then letters, digits or "_"; at most `most` bytes.
bool name_ok(std::string_view name, size_t most) {
  if (name.empty() || name.size() > most) return false;
  // The casts matter: the <cctype> tests are undefined for a negative char, which a byte above 127
  // can be.
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Takes exactly eight bytes, with no terminator expected. The result is a view into `field`, and
// an all-blank field gives an empty view, which name_ok refuses.
std::string_view trimmed(const char field[8]) {
  std::string_view v(field, 8);
  while (!v.empty() && (v.back() == ' ' || v.back() == '\0')) v.remove_suffix(1);
  return v;
}
}  // namespace

Status znamdiv(std::string_view name, int32_t most, std::string_view parts[3], int32_t* count) {
  *count = 0;
  if (most < 1 || most > 3 || name.empty()) return file_st::bad_request;
  std::string_view found[3];
  int32_t n = 0;
  for (size_t from = 0;;) {
    const size_t dot = name.find('.', from);
    const std::string_view part = name.substr(from, dot == std::string_view::npos ? dot : dot - from);
    // Testing `n == most` before the store keeps `found` within its three places. For "A." the
    // second part starts at the end of the name, comes out empty and is refused here.
    if (part.empty() || n == most) return file_st::bad_request;
    found[n++] = part;
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  // Copied out once the whole name has passed, so a refused name leaves `parts` untouched. The
  // parts are views into `name` and live no longer than its text.
  for (int32_t i = 0; i < n; ++i) parts[i] = found[i];
  *count = n;
  return 0;
}

Status xlopen(const char library[8], std::string_view catalog, int32_t access, CatalogHandle** handle) {
  *handle = nullptr;
  const std::string_view lib = trimmed(library);
  if (!name_ok(lib, 8) || !name_ok(catalog, 8)) return file_st::bad_request;
  if (access != catalog_access::read && access != catalog_access::write) return file_st::bad_request;
  if (host_library_path(lib).empty()) return lib_st::no_library;
  if (access == catalog_access::write && host_library_read_only(lib)) return file_st::read_only;
  *handle = new (std::nothrow) CatalogHandle{std::string(lib), std::string(catalog), access, 0};
  return *handle ? 0 : st::out_of_memory;
}

Status xlmopen(CatalogHandle* catalog, std::string_view entry, const char type[8], int32_t mode, EntryHandle** handle) {
  *handle = nullptr;
  if (!catalog || !name_ok(entry, 32) || !name_ok(trimmed(type), 8)) return file_st::bad_request;
  if (mode != entry_mode::read && mode != entry_mode::write) return file_st::bad_request;
  if (mode == entry_mode::write && catalog->access != catalog_access::write) return file_st::wrong_direction;
  const FileNameBlock block = file_name_block(catalog->library, catalog->catalog, entry, trimmed(type),
                                              mode == entry_mode::write ? file_write : file_read);
  HostFile* file = nullptr;
  if (Status s = xhoopen(&block, &file); failed(s)) return s;
  *handle = new (std::nothrow) EntryHandle{catalog, file};
  if (!*handle) {
    xhoclos(file);
    return st::out_of_memory;
  }
  // Counted after everything has succeeded, so a failed open never holds up xlclose.
  ++catalog->open_entries;
  return 0;
}

Status xlmwrit(EntryHandle* entry, const RecordDescriptor* records, int32_t count) {
  if (!entry || count < 0 || (count > 0 && !records)) return file_st::bad_request;
  constexpr int32_t kRecordId = 1;
  for (int32_t i = 0; i < count; ++i)
    if (Status s = xhowrit(entry->file, records[i].address, records[i].length, kRecordId); failed(s)) return s;
  return 0;
}

Status xlmread(EntryHandle* entry, void* buffer, int32_t capacity, int32_t* length) {
  if (!entry) return file_st::bad_request;
  return xhoread(entry->file, buffer, capacity, length, nullptr);
}

Status xlmclos(EntryHandle* entry) {
  if (!entry) return file_st::bad_request;
  YOL_ASSERT(entry->catalog->open_entries > 0);
  --entry->catalog->open_entries;
  // The handle is freed even when the file's close fails, so the caller must not close it a second
  // time.
  Status s = xhoclos(entry->file);
  delete entry;
  return s;
}

Status xlclose(CatalogHandle* catalog) {
  if (!catalog || catalog->open_entries > 0) return file_st::bad_request;
  delete catalog;
  return 0;
}
