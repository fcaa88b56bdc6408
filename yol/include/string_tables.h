// String tables: how persisted objects keep their texts. A StringHandle is an
// address and cannot be stored, so an object stores the index of each of its
// strings in a string table, and the table's strings go into one item-store
// member next to the object's tagged stream ("_strings_"):
//
//   int16 count (at position 0), then count persisted strings in index order.
//
// A persisted string, each value aligned to its size from the member's start:
//   "*s"  int32 n, then n int16 values:
//           null handle             -1
//           text                    flags
//           text with arguments     flags, argument count
//           message                 flags, message table, message number
//           message with arguments  flags, argument count, table, number
//         (flags: the string's entry flags, entryflag::*)
//   "*c"  text kinds only: int32 length, then the characters;
//   then per argument "4s" (format index or -1, width, decimals, type), "*c"
//   the format's name when the index is not -1 (at most 32 characters), and the
//   value by type: 3 "1i", 4 "1l", 5 "1d", 20 "*c", -20 "*b", 66 a nested
//   persisted string; any other type stores nothing.
//
// Readers bound every count: more than 4 header values, more than 16
// arguments, a format name above 32 characters, a text above 32767 bytes,
// values that contradict the flags or nesting deeper than 16 handles make the
// member unreadable (0x80122018).
#pragma once
#include <cstdint>

#include "host/stores/itemstore.h"
#include "yol/include/string_manager.h"
#include "hostcm/tagged_cursor.h"
#include "yol/include/balanced_tree.h"

namespace tblmode {
constexpr int32_t read = 1;            // any other nonzero mode collects strings for writing
constexpr int32_t write = 2;           // what writers pass: the member is made anew
}  // namespace tblmode

constexpr int32_t kTableNameLength = 32;
// The first bytes of the information block of a store whose messages are kept
// expanded (a document store).
constexpr uint8_t kExpandedStoreKind[4] = {0xF0, 0x0D, 0x00, 0x00};

struct StringIndexNode;

// A string table. Callers read only its first word, the string manager.
struct StringTable {
  Object* owner;              // the string manager whose methods serve the table
  char eye_catcher[4];        // "OsTb"
  IsHandle store;             // the directory that holds the member (0 for bytes read in memory)
  TreeNode* index_tree;       // writing: nodes keyed by the strings' keys
  StringIndexNode** nodes;    // writing: the nodes by index
  int32_t node_capacity;
  StringHandle* handles;      // reading: the restored handles by index (null when one failed)
  int32_t stored_count;       // reading: the count found at the start of the member
  int32_t mode;               // tblmode::read, or the access mode to write the member with
  int32_t count;              // writing: the next index to give; reading: strings restored
  int16_t name_length;
  char name[kTableNameLength];
};

// True for a table record (its eye-catcher is "OsTb").
bool string_table_valid(const StringTable* table);

// An item-store handle carried by an item of type 17, as the persistence
// methods and `persist_yourself` take it.
inline AttributeItem item_stream(int16_t id, IsHandle handle) {
  AttributeItem it = item_of(id, ty::pointer);
  it.v.i64 = static_cast<int64_t>(handle);
  return it;
}
inline IsHandle stream_of(const AttributeItem& it) { return static_cast<IsHandle>(it.v.i64); }

// A listing stream for `export_strings`: a record whose first word is its
// write entry, called with (stream, text, length, 0) once per line.
struct LineStream {
  Status (*write)(LineStream* stream, const char* text, int32_t length, int32_t flags);
};

// ---- Methods of YOL.STRING_MANAGER (bound by its set-up) ----
// 659: item 1 directory handle (type 17), item 2 member name (counted text, at
// most 32 characters), item 3 int32 mode; the table in item 0 (type 17), null
// without directory or name or with mode 0.
Status string_manager_string_table(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                   AttributeItem* items, Callable* callable);
// 660: item 0 the table. Writing mode writes the member; a member that could
// not be written answers 0x80122019 and keeps its previous version. The table
// is freed in every case.
Status string_manager_del_string_table(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                       AttributeItem* items, Callable* callable);
// 661: item 1 the handle; 232 a member to write into, or 662 a table in writing
// mode; 293 mark; 577 messages expanded. Item 0 (int16): the index, or -1.
Status string_manager_persist_string(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable* callable);
// 663: 232 a reading cursor (TaggedCursor*) at a persisted string, or 662 a
// table in reading mode followed by the int16 index. Item 0: the handle.
Status string_manager_restore_string(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable* callable);
// 2278: item 0 a table in reading mode, item 1 a LineStream: the count, then
// each string as a line prefixed "*** " (marked) or four blanks.
Status string_manager_export_strings(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                     AttributeItem* items, Callable* callable);

// ---- Services of the exported vector ----
// The index of a handle in a table in writing mode (-1 for a null handle and
// on failure); a nonzero mark flag marks the string.
Status yolsstr(StringTable* table, StringHandle handle, int16_t* index, int32_t mark);
// The handle at an index of a table in reading mode (null for -1 and on
// failure); an index outside the table answers 0x80122018.
Status yolrstr(StringTable* table, StringHandle* handle, int16_t index);

// ---- Shared with the member readers ----
// A table in reading mode made from a "_strings_" member already in memory;
// the strings go into the manager's store. Delete it with `del_string_table`.
Status string_table_from_bytes(Object* manager, const void* data, int64_t length, StringTable** out);

// ---- The persisted string (string_persist.cpp) ----
// Writes one persisted string into a member; the receiver's scratch buffer
// serves the expansion of messages. A failure answers 0x80122019 and spoils the
// member, so that its close keeps the member's previous version.
Status persisted_string_write(Object* self, IsHandle member, StringHandle handle, bool mark, bool expand);
// Reads one persisted string into the receiver's store. 0 with the handle
// (null for a null handle, or for a message whose text the host has not);
// else 0x80122018 (a short read is logged once) or 0x80000803.
Status persisted_string_read(Object* self, TaggedCursor& cursor, StringHandle* out);
// Sets the mark bit in a string's stored entry (nothing for a bare message).
void string_entry_mark(const StringHandleRecord* handle);
