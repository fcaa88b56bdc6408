// Catalog-entry files: named entries of a catalog, each a sequence of records
// with an int32 id. A catalog is one SQLite database inside its library's
// directory (<library dir>/<catalog, lower case>.ycat): a table of entries keyed
// by (name, type) and a table of records (entry, sequence, id, bytes).
//
// Writing an entry replaces it as a whole: everything from xhoopen to xhoclos is
// one transaction, so a failed or unfinished write leaves the previous version.
// Library, catalog, entry and type names follow the host's name rule (a letter
// or "_", then letters, digits or "_") and compare without regard to case; they
// reach SQL only as bound parameters.
//
// An entry whose block leaves the library blank goes to the default place of its
// member type. For "TRANTAB " (translation tables) that is catalog PROFILE:
// written to QUVUSER.PROFILE; read from QUVUSER.PROFILE, then QUVHELP.PROFILE.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/core/status.h"

namespace file_st {
// The name block or the handle cannot be used (bad name, length or direction).
constexpr Status bad_request = st::make(0x8001C001u);
// The catalog could not be opened, read or written (or is no catalog).
constexpr Status io_failed = st::make(0x8001C002u);
// A record longer than the reader's buffer or the writer's record size.
constexpr Status record_too_long = st::make(0x8001C003u);
// Reading from a file opened for writing, or the other way round.
constexpr Status wrong_direction = st::make(0x8001C004u);
// Writing to a read-only library.
constexpr Status read_only = st::make(0x8001C005u);
// The entry does not exist (0x8001C006) and end of file (0x0001C00A): see host/core/status.h.
}  // namespace file_st

constexpr int32_t file_read = 1;
constexpr int32_t file_write = 2;

// Names an entry: text fields are blank-padded; zero-fill a block before use.
struct FileNameBlock {
  char library[8];     // blank: the member type's default place
  char catalog[8];
  int16_t name_length; // bytes used in name (trailing blanks are ignored)
  char name[32];
  char type[8];        // member type, e.g. "TRANTAB "
  int32_t direction;   // file_read or file_write
  int16_t record_size; // writing: the longest record allowed (0: 32767)
};

// The block naming an entry: each text blank-padded to its field (cut to it
// when longer), name_length the name's length.
FileNameBlock file_name_block(std::string_view library, std::string_view catalog, std::string_view name,
                              std::string_view type, int32_t direction);

struct HostFile;

// Opens an entry for reading (it must exist: st::entry_not_found otherwise) or
// for writing (it is replaced at xhoclos).
Status xhoopen(const FileNameBlock* block, HostFile** file);
// Reads the next record; st::end_of_file when none is left. A record that does
// not fit capacity answers file_st::record_too_long and is skipped.
Status xhoread(HostFile* file, void* buffer, int32_t capacity, int32_t* length, int32_t* id);
// Appends a record.
Status xhowrit(HostFile* file, const void* data, int32_t length, int32_t id);
// Closes and frees the handle. For writing: commits the entry, unless a write
// failed, in which case nothing is stored and that failure is answered.
Status xhoclos(HostFile* file);
