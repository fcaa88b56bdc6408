// The host registry: a tree of keys, each holding named values, kept in SQLite
// files of our own.
//
// Two registry files are consulted:
//   the user registry     QUVUSER library, file "registry.yreg": read and written;
//                         made when something is first written;
//   the shipped registry  QUVHELP library, file "registry.yreg": read only,
//                         consulted after the user registry.
// A key exists when either file has it; a value is read from the user registry
// when it has it there, else from the shipped one. Enumeration lists the user
// registry's entries first, then the shipped entries the user registry does not
// have. Every write goes to the user registry (making the key path there).
//
// Key paths are key names joined by "\" (e.g. "YOL\GUI\RESULTS"). Key names and
// value names compare without regard to the case of ASCII letters, and keep the
// spelling they were first stored with. A key name is 1 to 255 bytes without
// "\"; a value name is 1 to 255 bytes; a path is at most 1024 bytes.
//
// Value kinds: 1 binary, 3 text, 5 int32 (4 bytes in the host's byte order).
// Data is at most 1 MiB.
//
// Open keys are integer handles (index and generation); a closed or unknown
// handle answers reg_st::bad_handle, never a stale key. Handle 0 is no key: as a
// parent it means the root of the registry. Every key opened must be closed.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "host/core/status.h"

struct TaskContext;

namespace reg_st {
constexpr Status value_exists = st::make(0x8001B008u);  // answer of a size query: the value exists
constexpr Status absent = st::make(0x8001B009u);        // no such key or value
constexpr Status too_small = st::make(0x8001B041u);     // the buffer was too small; what fits was copied
constexpr Status bad_name = st::make(0x8001B042u);      // an empty or too long key path, key or value name
constexpr Status bad_kind = st::make(0x8001B043u);      // a value kind other than 1, 3, 5, or bad data for it
constexpr Status bad_handle = st::make(0x8001B044u);    // no open key has this handle
constexpr Status io_failed = st::make(0x8001B045u);     // the registry file could not be read or written
constexpr Status read_only = st::make(0x8001B046u);     // no user registry to write to (QUVUSER not set)
constexpr Status no_more = st::make(0x8001B047u);       // enumeration: the index is past the last entry
constexpr Status bad_text = st::make(0x8001B048u);      // a registry text line that cannot be read
}  // namespace reg_st

namespace reg_kind {
constexpr int32_t binary = 1;
constexpr int32_t text = 3;
constexpr int32_t int32 = 5;
}  // namespace reg_kind

using RegKey = int64_t;

// What xaaqkey reports of a key (the user and shipped entries together).
struct RegKeyInfo {
  int32_t subkeys;
  int32_t values;
  int32_t longest_subkey;     // bytes of the longest sub-key name
  int32_t longest_value_name;
  int32_t longest_data;       // bytes of the longest value data
};

// Opens the key at `path` below `parent` (0: below the root). An empty path
// opens the parent itself again (or the root). reg_st::absent when no registry
// has the key. The context is the calling task's; every task sees the same
// registry, and it may be null.
Status xaaopen(TaskContext* context, RegKey parent, const char* path, int32_t length, RegKey* out);
// Closes an open key.
Status xaaclos(RegKey key);
// Numbers and longest sizes of a key's sub-keys and values.
Status xaaqkey(RegKey key, RegKeyInfo* info);
// The name of sub-key `index` (0-based): copies up to capacity bytes, sets
// *length to the whole name's length; reg_st::too_small when it did not fit,
// reg_st::no_more past the last sub-key.
Status xaaekey(RegKey key, int32_t index, char* name, int32_t capacity, int32_t* length);
// Value `index` (0-based): its name and data as xaaekey copies a name, its kind.
// Null buffers are allowed (only the lengths are given). reg_st::too_small when
// either buffer was too small, reg_st::no_more past the last value.
Status xaaeval(RegKey key, int32_t index, char* name, int32_t name_capacity, int32_t* name_length, void* data,
               int32_t data_capacity, int32_t* data_length, int32_t* kind);
// Reads a named value. Without a buffer (null data) it only asks: the answer is
// reg_st::value_exists with *length and *kind set, or reg_st::absent with both 0.
// With a buffer: 0 when the whole value was copied, reg_st::too_small when only
// the first capacity bytes were (*length is the whole size either way),
// reg_st::absent when there is no such value.
Status xaaqval(RegKey key, const char* name, int32_t name_length, void* data, int32_t capacity, int32_t* length,
               int32_t* kind);
// Writes a named value of kind 1, 3 or 5 (kind 5 takes exactly 4 bytes) to the
// user registry, in one transaction: a value of that name is replaced.
Status xaasval(RegKey key, const char* name, int32_t name_length, int32_t kind, const void* data, int32_t length);
// The key's full path from the root (e.g. "YOL\DESTINATIONS\HTML"; "" for the
// root), copied as xaaekey copies a name.
Status xaainfo(RegKey key, char* buffer, int32_t capacity, int32_t* length);

// The files of the user and the shipped registry ("" when the library is not set).
std::string host_registry_user_file();
std::string host_registry_shipped_file();
// Number of keys open now (tests check that callers close what they open).
int32_t host_registry_open_keys();

// Loads registry entries from text into the registry file `file` (made when
// missing; "" means the user registry), all in one transaction: nothing is
// written unless every line is read. The text is lines of:
//   # a comment, or a blank line        ignored
//   KEY\PATH   or   [KEY\PATH]          the key the following values go into
//                                       (made when missing), from the root
//   name = value                        a value of that key; the name is the
//                                       text before the first "=", trimmed
// and a value is one of
//   "text"        kind 3; "" inside stands for one "
//   x'hex digits' kind 1, two digits a byte (X'' too)
//   123, -5       kind 5: an optional sign and decimal digits within int32
//   other text    kind 3, trimmed, as it stands
// For example:
//   COLORNAMES
//   ACTIVE = MINE
//   COLORNAMES\MINE
//   rosy = x'FF8080'
// A line that cannot be read answers reg_st::bad_text (or reg_st::bad_name for a
// bad key or value name) with its 1-based number in *error_line.
Status host_registry_load_text(const std::string& file, std::string_view text, int32_t* error_line);
// The same, reading the text from a file (reg_st::io_failed when it cannot be read).
Status host_registry_load_file(const std::string& file, const std::string& text_file, int32_t* error_line);
