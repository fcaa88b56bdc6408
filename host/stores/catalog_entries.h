// Catalogs and their entries as handles: a catalog is opened once (xlopen),
// entries of it are opened (xlmopen), written record by record (xlmwrit) and
// closed (xlmclos), then the catalog is closed (xlclose). Underneath, each
// entry is a catalog-entry file of host/stores/files.h, so an entry opened for
// writing is stored as a whole at xlmclos and a failed write stores nothing.
// znamdiv splits the dotted names these calls take.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/stores/files.h"
#include "host/core/status.h"

namespace catalog_access {
constexpr int32_t read = 1;
constexpr int32_t write = 8;  // entries may be opened for writing
}  // namespace catalog_access

namespace entry_mode {
constexpr int32_t read = 1;
constexpr int32_t write = 2;  // the entry is replaced at its close
}  // namespace entry_mode

// One record handed to xlmwrit.
struct RecordDescriptor {
  const void* address;
  int32_t length;
};

// Splits a dotted name into at most `most` parts (1 to 3) into parts[0..*count).
// An empty name, an empty part ("a..b", ".a", "a.") or more parts than `most`
// answers file_st::bad_request with *count 0.
Status znamdiv(std::string_view name, int32_t most, std::string_view parts[3], int32_t* count);

struct CatalogHandle;
struct EntryHandle;

// Opens a catalog of an assigned library (blank-padded to eight). The library
// must exist (lib_st::no_library) and, for catalog_access::write, be writable
// (file_st::read_only); names follow the host's name rule (file_st::bad_request).
Status xlopen(const char library[8], std::string_view catalog, int32_t access, CatalogHandle** handle);
// Opens an entry of an open catalog; the type is blank-padded to eight. Writing
// needs a catalog opened for writing (file_st::wrong_direction).
Status xlmopen(CatalogHandle* catalog, std::string_view entry, const char type[8], int32_t mode, EntryHandle** handle);
// Appends `count` records to an entry opened for writing; the first failure
// is answered and fails the entry.
Status xlmwrit(EntryHandle* entry, const RecordDescriptor* records, int32_t count);
// Reads the next record of an entry opened for reading (st::end_of_file at the end).
Status xlmread(EntryHandle* entry, void* buffer, int32_t capacity, int32_t* length);
// Closes an entry (storing it when written) and frees the handle.
Status xlmclos(EntryHandle* entry);
// Closes a catalog. Entries still open are refused (file_st::bad_request) and
// the catalog stays open: close them first.
Status xlclose(CatalogHandle* catalog);
