// The document store's entry header: the 120-byte big-endian record every
// entry of a document carries as its item attributes, and its 40-byte short
// form that marks system items. One definition for every module that reads or
// writes document entries (the store itself, the document procedure and the
// data engine).
//
//   0  int32 app_data       4 reserved       8 int64 version
//   16 int32 entry_type    20 reserved      24 int64 serial
//   32 reserved            40 int64 version2  48 reserved
//   56 int32 key[16]
#pragma once
#include <cstdint>

constexpr int32_t kDocEntryHeaderSize = 120;
constexpr int32_t kDocEntryShortHeaderSize = 40;
constexpr int32_t kDocEntryKeys = 16;
constexpr int32_t kDocEntryKeyOffset = 56;

// Field offsets, for the routines that rewrite one field in place.
namespace doc_entry_offset {
constexpr int32_t app_data = 0;
constexpr int32_t version = 8;
constexpr int32_t entry_type = 16;
constexpr int32_t serial = 24;
constexpr int32_t version2 = 40;
}  // namespace doc_entry_offset

// The entry header, decoded.
struct doc_entry_ext {
  int32_t app_data;
  int64_t version;
  int32_t type_flags;  // the entry_type field
  int64_t serial;
  int64_t version2;
  int32_t keys[kDocEntryKeys];
};

void encode_doc_entry_ext(const doc_entry_ext& header, uint8_t out[kDocEntryHeaderSize]);
void decode_doc_entry_ext(const uint8_t bytes[kDocEntryHeaderSize], doc_entry_ext* header);

// Key `index` (0 to 15) of an encoded header, and its rewrite.
int32_t doc_entry_key(const uint8_t* header, int32_t index);
void set_doc_entry_key(uint8_t* header, int32_t index, int32_t value);

// The message (of the entry-kind table) naming an output or note entry's kind
// from its app_data: a note, else its view's sub-kind (table, tree, graph,
// batch, print, frequency table, other).
int32_t doc_entry_view_message(int32_t app_data);
// The message naming any entry's kind from its app_data and entry type: a
// directory, a link, an output or note (by its view), or an entry of no kind.
int32_t doc_entry_kind_message(int32_t app_data, int32_t entry_type);
