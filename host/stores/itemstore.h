// Item stores: trees of directories, members and links kept in one file each.
//
// A store is a member of type ITEMSTOR of a library (host/stores/libraries.h): the
// SQLite database <library directory>/<member, lower case>.yis. It is named by
// its two-level name LIBRARY.MEMBER (a one-level name means the default
// library, WORK). The name "." makes a new temporary store in WORK with a name
// of the store's own choosing (xysinfo reports it).
//
// Inside a store every item is one row of the table items:
//   id, parent (the root directory has none), name, number, kind (4 directory,
//   16 member, 64 link), entry type, label, info (the entry information block),
//   data (a member's bytes, a link's record), size, use count, created, modified,
//   children (how many items a directory holds: a listing that finds fewer, or
//   a copied tree that holds fewer, answers the unreadable status).
// A second table, copies, keeps for each (directory, name) that has been
// given a new copy number: the last number given. A member (or link) longer
// than 64 KiB keeps its first 64 KiB in its row's data and the rest in the
// chunks of its stream (tables streams and chunks; StoreDb::kChunk), so that
// it is written and read in bounded memory.
// The root directory "\" carries the store's own label and information block.
// Items of one directory are listed in the order they were made.
//
// Names and paths. A path is a text of levels separated by "\" and is taken
// relative to the handle it is given with; a leading "\" starts at the root of
// the store, an empty path (or "\" alone) is the handle's own item. A level is
// 1 to 255 bytes, any bytes but "\" and zero; "name#n" (n digits) addresses
// copy n of the name. Names are compared without regard to the case of ASCII
// letters. Paths are resolved row by row under the store's root, and every name
// reaches SQL only as a bound parameter: a path cannot leave its store.
//
// Numbered copies. Several items of one name may live in a directory as copies
// 1, 2, 3 ... An item made without a number is copy 1. The number argument of
// xysopen is a pointer: none or 0 means no particular copy (the lowest existing
// one, or copy 1 for a new item); -1 makes a new copy and receives its number:
// one above both the highest copy there is and the last number given out for
// that name in that directory (the table copies keeps it), so that a deleted
// copy's number never comes back while the directory lasts (other items may
// still hold it as a key); n >= 1 is copy n. A directory removed or replaced,
// or a store made anew, takes its names' numbers with it.
//
// Handles. An IsHandle is a number (slot and generation), never an address: a
// handle that is closed or was never opened answers is_st::bad_handle. Handles
// opened under a handle belong to it: closing a handle closes every handle
// opened below it first. All handles of one store file in this process share one
// database connection.
//
// Access (the access argument of xysopen):
//   1        read;
//   0x40001  read a whole member (or link) at once: the open record receives
//            its bytes (buffer and length), valid until the handle is closed;
//   2        write new: makes the item, or replaces an existing one (of any
//            kind) with a new, empty one carrying the attributes given in the
//            open record;
//   8        update: opens the item, or makes it when it is missing; an existing
//            item keeps its attributes;
//   0x400000 added to 2 or 8: for a store, an update of a store that does not
//            exist answers the note is_st::store_absent (0x00403809) and opens
//            nothing, so the caller decides whether to make it (with 0x400002);
//            without the flag update makes the store. Ignored for other kinds.
// Writing needs a store handle opened with 2 or 8; QUVHELP and files that cannot
// be written answer is_st::access.
//
// Atomic updates. Every change happens inside a transaction. A handle opened for
// writing below a store (a directory, member or link opened with 2 or 8) holds
// the store's write transaction from its open to its close; nested writing
// handles join the open transaction, and it commits when the last of them is
// closed. So a member's bytes become visible at xysclos in one transaction, and a
// directory replaced with 2, with everything written below it before its close,
// replaces the old one in one step. Operations without a handle (xysdel,
// xysmove, xyscopy, xysattu) run in their own transaction, or in the open one. A
// failed or interrupted update leaves the previous version readable: the
// database keeps a rollback journal.
//
// Members are streams of bytes. xyswrit appends values by pack codes (below);
// every full 64 KiB beyond the first is written at once inside the handle's
// transaction, and at xysclos they replace the member's bytes (a member opened
// for writing starts empty). A failed xyswrit fails every later one of the
// handle, and its close stores nothing and answers that failure (the member it
// would replace stays). xysread reads the next values with the same codes from
// the start of the member, holding one chunk at a time; a member replaced or
// deleted while it is read answers st::stream_unreadable.
//
// Pack codes (xyswrit and xysread): s int16, i int32, l and L int64, d double,
// c, b and S one byte; big-endian, each value at the next multiple of its size
// counted from the member's first byte, padding zero. "*" before a code: a
// counted value; "n" (digits) before a code: n values; blanks separate groups.
//   xyswrit arguments: s i c b S as int, l L as int64_t, d as double; "*x" an
//     int32 count then a pointer to the elements (the count is written, 4-aligned,
//     then at once the elements); "nx" a pointer to the n values.
//   xysread destinations: pointers to int16_t, int32_t, int64_t, double, char or
//     uint8_t; "*x" an int32 count (by value) then a pointer: reads count
//     elements at the current position (the count itself is read before with
//     "i"); "nx" a pointer for n values. "D" alone on a directory handle reads the
//     next directory record (552 bytes, see DirectoryRecord).
//   At the end of the member (no byte left) xysread answers the note is_st::end
//   (0x0001F8AF), a value cut short answers st::short_read; both zero the
//   destinations not filled.
//
// Dates are host date-time values: seconds since 1 January 1960, local time.
// Bounds: labels up to 1024 bytes, information blocks up to 256, members up to
// 512 MiB. A row whose lengths exceed them answers st::stream_unreadable.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/stores/libraries.h"
#include "host/core/status.h"

using IsHandle = uint64_t;  // 0: none

namespace is_st {
constexpr Status access = st::make(0x8001F89Eu);        // writing where only reading is allowed
constexpr Status no_library = lib_st::no_library;       // 0x8001F8A0: the library is not known
constexpr Status not_found = st::make(0x8001F8A1u);     // no such store or item
constexpr Status bad_handle = st::make(0x8001F8A2u);    // closed or unknown handle
constexpr Status bad_request = lib_st::bad_request;     // arguments that make no sense
constexpr Status in_use = lib_st::in_use;               // store open elsewhere in this process
constexpr Status io_failed = lib_st::io_failed;         // the database failed, or is no item store
constexpr Status wrong_kind = st::make(0x8001F8A6u);    // the item is of another kind
constexpr Status too_long = st::make(0x8001F8A7u);      // more than a store keeps
constexpr Status bad_name = lib_st::bad_name;           // 0x8001F857: not a valid name or path
constexpr Status end = st::end_of_directory;            // 0x0001F8AF: nothing left to read
constexpr Status store_absent = lib_st::member_absent;  // 0x00403809: note, see access 0x400000
constexpr Status update_refused = lib_st::no_member;    // 0x80403809
}  // namespace is_st

namespace is_kind {
constexpr int32_t store = 1;
constexpr int32_t directory = 4;
constexpr int32_t member = 16;
constexpr int32_t link = 64;
}  // namespace is_kind

namespace is_access {
constexpr int32_t read = 1;
constexpr int32_t write_new = 2;
constexpr int32_t update = 8;
constexpr int32_t whole = 0x40000;      // with read: the whole member at once
constexpr int32_t no_create = 0x400000; // with update of a store: a note instead of making it
}  // namespace is_access

// Entry types reported in directory records and information blocks.
namespace is_entry {
constexpr int32_t directory = 2;
constexpr int32_t member = 3;
constexpr int32_t link = 4;
}  // namespace is_entry

// xysclos modes.
namespace is_close {
constexpr int32_t keep = 0;
constexpr int32_t template_written = 1;
// A handle that holds the store's write transaction: close it (and everything
// below it) and roll back the whole transaction, nested handles' work too.
constexpr int32_t abandon = 2;
constexpr int32_t delete_store = 4;  // a store handle: close it and delete the store
}  // namespace is_close

// xysinfo requests, as callers name what they read; every call fills the
// whole block whatever the request (see StoreInfo).
namespace is_info {
constexpr int32_t kind = 2;
constexpr int32_t path = 4;
constexpr int32_t data = 8;            // the entry information block
constexpr int32_t label = 0x20;
constexpr int32_t count = 0x80;        // a directory's entries; a member's highest copy number
constexpr int32_t suffix = 0x200;      // the member name a store made for itself (".")
constexpr int32_t use_count = 0x400;
constexpr int32_t modified = 0x800;
constexpr int32_t created = 0x1000;
constexpr int32_t size = 0x2000;
}  // namespace is_info

// xysattu selectors (may be combined).
namespace is_attr {
constexpr int32_t use_count = 1;  // OpenRecord::offset holds the new count
constexpr int32_t info = 4;       // OpenRecord::info / info_length
constexpr int32_t label = 8;      // OpenRecord::label / label_length
}  // namespace is_attr

// xysattr kind 1: the store's attribute word.
namespace is_store_flag {
constexpr int32_t read_handle = 0x1;   // the handle's store was opened for reading
constexpr int32_t read_only = 0x2;     // the store cannot be written at all
constexpr int32_t temporary = 0x200;   // made by the name "."
}  // namespace is_store_flag

constexpr int32_t kIsMaxLabel = 1024;
constexpr int32_t kIsMaxInfo = 256;
constexpr int32_t kIsMaxName = 255;
constexpr int64_t kIsMaxMember = int64_t{512} << 20;

// The 88-byte open record (also the entry attribute block of xysattu). In:
// info and label of an item that the open makes, the memory hook. Out: info and
// label of the opened item, and for a whole read the member's bytes; all of
// them owned by the handle until it is closed.
struct OpenRecord {
  int32_t offset;           // 0: reading position of the caller's cursor; 0 after the open
  int32_t reserved0;        // 4
  const void* info;         // 8: entry information block
  int32_t info_length;      // 16
  int32_t reserved1;        // 20
  const char* label;        // 24
  int32_t label_length;     // 32
  int32_t reserved2;        // 36
  uint64_t memory_hook;     // 40: passed on, not used by the store
  const uint8_t* buffer;    // 48: whole read: the member's bytes
  int32_t length;           // 56: their number
  int32_t reserved3;        // 60
  uint8_t reserved4[24];    // 64
};
static_assert(sizeof(OpenRecord) == 88);
static_assert(offsetof(OpenRecord, info) == 8 && offsetof(OpenRecord, info_length) == 16);
static_assert(offsetof(OpenRecord, label) == 24 && offsetof(OpenRecord, label_length) == 32);
static_assert(offsetof(OpenRecord, memory_hook) == 40 && offsetof(OpenRecord, buffer) == 48);
static_assert(offsetof(OpenRecord, length) == 56);

// The 160-byte information block of xysinfo. Every field is filled at each call
// whatever the request bits; the addresses are owned by the handle given and
// stay valid until its next xysinfo or its close.
struct StoreInfo {
  int32_t kind;              // 0: 1 store (the handle itself), 4, 16, 64
  int32_t entry_type;        // 4: is_entry
  const char* path;          // 8: "\" and the levels from the root, "#n" on copies above 1
  int32_t path_length;       // 16
  int32_t reserved0;         // 20
  const uint8_t* info;       // 24: entry information block
  int32_t info_length;       // 32
  int32_t reserved1;         // 36
  const char* target;        // 40: a link's target path (the text of its "*S" record)
  int32_t target_length;     // 48
  int32_t reserved2;         // 52
  const char* label;         // 56
  int32_t label_length;      // 64
  int32_t reserved3;         // 68
  int32_t count;             // 72: a directory's entries; for a member the highest copy number of its name
  int32_t size;              // 76: bytes of a member or link
  int32_t number;            // 80: the item's copy number
  int32_t flags;             // 84: is_store_flag of the store
  int16_t store_name_length; // 88
  char store_name[32];       // 90: the store's member name (as the store made it for ".")
  int16_t reserved4;         // 122
  int32_t use_count;         // 124
  double date_stamp;         // 128: last change
  double created;            // 136
  char library[8];           // 144: the store's library, blank-padded
  uint8_t reserved5[8];      // 152
};
static_assert(sizeof(StoreInfo) == 160);
static_assert(offsetof(StoreInfo, path) == 8 && offsetof(StoreInfo, info) == 24);
static_assert(offsetof(StoreInfo, target) == 40 && offsetof(StoreInfo, label) == 56);
static_assert(offsetof(StoreInfo, count) == 72 && offsetof(StoreInfo, size) == 76);
static_assert(offsetof(StoreInfo, store_name) == 90 && offsetof(StoreInfo, use_count) == 124);
static_assert(offsetof(StoreInfo, date_stamp) == 128 && offsetof(StoreInfo, created) == 136);
static_assert(offsetof(StoreInfo, library) == 144);

// One entry of a directory listing, decoded. Its stored form (record "D") is 552
// bytes, big-endian: 0 uint16 kind, 2 uint16 name length, 4 uint16 information
// length, 8 int32 number, 12 int32 size of a member or count of a directory's
// entries, 16 double date stamp, 24 double created, 32 int32 entry type, 36 the
// name (256 bytes), 292 the information block (256 bytes), 548 four zero bytes.
constexpr int32_t kDirectoryRecordSize = 552;
struct DirectoryRecord {
  uint16_t kind;
  uint16_t name_length;
  uint16_t info_length;
  int32_t number;
  int32_t size_or_count;
  double date_stamp;
  double created;
  int32_t entry_type;
  char name[256];
  uint8_t info[256];
};
void encode_directory_record(const DirectoryRecord& record, uint8_t out[kDirectoryRecordSize]);
// st::stream_unreadable when a length does not fit its field.
Status decode_directory_record(const uint8_t* bytes, int32_t length, DirectoryRecord* record);

// Opens (or makes) a store, directory, member or link. parent: 0 for a store
// (kind 1, name = LIBRARY.MEMBER or "."), else a store or directory handle.
// number: see "Numbered copies"; record: optional (required for a whole read).
Status xysopen(IsHandle parent, IsHandle* handle, const char* name, int32_t length,
               int32_t* number, int32_t kind, int32_t access, OpenRecord* record);
// Closes a handle and every handle below it. mode 0 or 1: close; 2 on a handle
// opened for writing: close and roll back the store's open write transaction;
// 4 on a store handle: close and delete the store (is_st::in_use while another
// handle of this process has it open). A writing handle's close commits (see
// Atomic updates).
Status xysclos(IsHandle handle, int32_t mode);
// Appends values to a member or link opened for writing (see Pack codes).
Status xyswrit(IsHandle handle, const char* format, ...);
// Reads the next values of a member or link, or "D" the next entry of a directory.
Status xysread(IsHandle handle, const char* format, ...);
// Information on the item at name under handle (length -1: the handle itself).
Status xysinfo(IsHandle handle, StoreInfo* block, const char* name, int32_t length, int32_t number,
               int32_t request);
// Sets attributes of the item at name under handle (length -1: the handle's own).
Status xysattu(IsHandle handle, const char* name, int32_t length, int32_t number, int32_t selector,
               const OpenRecord* block);
// kind 1: the store's attribute word (is_store_flag) into *word.
Status xysattr(IsHandle handle, int32_t kind, int32_t* word);

// The state of the store a handle belongs to.
struct StoreState {
  int32_t flags;          // the store's attribute word (is_store_flag)
  int32_t store_handles;  // whole-store handles open on it in this process
  int64_t file_bytes;     // the size of the store's file
};
// Checks that the store of a handle can still be used and reports its state:
// a store whose file has gone from under it answers is_st::io_failed, since
// nothing written to it could be kept.
Status xysstat(IsHandle handle, StoreState* state);
// Deletes an item with everything below it.
Status xysdel(IsHandle directory, const char* name, int32_t length, int32_t number);
// Moves an item with its subtree to target_name in target (a handle of the same
// store, or of another: then it is copied and the source deleted once the copy
// is committed). *new_number: in, n >= 1 replaces copy n of the target name,
// anything else makes a new copy; out, the number used.
Status xysmove(IsHandle source, const char* name, int32_t length, int32_t number, IsHandle target,
               const char* target_name, int32_t target_length, int32_t* new_number);
// Copies an item with its subtree, as xysmove without deleting the source. A
// target length of -1 copies into the target handle's own item instead: it is
// emptied and receives the source's attributes and everything below the source
// (a store copied whole into another store). One transaction in the target.
Status xyscopy(IsHandle source, const char* name, int32_t length, int32_t number, IsHandle target,
               const char* target_name, int32_t target_length, int32_t* new_number);

// Typed forms for this host's own callers.
// The next entry of a directory handle; is_st::end after the last.
Status itemstore_next_entry(IsHandle directory, DirectoryRecord* record);
// Appends bytes as they stand (no alignment) to a member opened for writing, and
// the number of bytes written so far: the binding of a byte sink to a member.
Status itemstore_append(IsHandle member, const void* data, size_t count);
Status itemstore_written(IsHandle member, int64_t* count);
// The zero bytes that bring the member's size to a multiple of `alignment`
// (a power of two, at most 8), then the bytes: a sink's aligned value in one
// call instead of a size and an append.
Status itemstore_append_aligned(IsHandle member, const void* data, size_t count, int32_t alignment);
// Copies at most `room` bytes of a member opened for reading, from byte `at`
// on, without moving its xysread position; *got the bytes copied (fewer only
// at the member's end, none past it). A reader that decodes its own values
// takes a block of them per call instead of one value.
Status itemstore_read_bytes(IsHandle member, int64_t at, uint8_t* out, size_t room, size_t* got);
// Holds the store of a handle in one read transaction until the hold is let
// go (hold false) or the handle closes: a walk over many items takes the
// file's lock once instead of once per call, and sees one state of the file.
// Holds nest; a write begun meanwhile ends the transaction, and the reads
// after it begin another.
Status itemstore_hold_reads(IsHandle handle, bool hold);

// For the library services: true while a store file is open in this process;
// and brings a store file to a consistent state (rolls back what an interrupted
// writer left) before it is renamed, copied or deleted as a file.
bool itemstore_file_in_use(const std::string& file);
Status itemstore_settle_file(const std::string& file);
// Number of open handles (tests).
int32_t itemstore_open_handles();
