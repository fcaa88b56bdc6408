// The document store's entry header codec.
#include "hostcm/entry_keys.h"

#include <cstring>

#include "host/core/big_endian.h"

// The index is not checked. Key 15 lies at 56 + 4 * 15 = 116 and ends exactly at the header's 120
// bytes.
int32_t doc_entry_key(const uint8_t* header, int32_t index) {
  return static_cast<int32_t>(be::load32(header + kDocEntryKeyOffset + 4 * index));
}

void set_doc_entry_key(uint8_t* header, int32_t index, int32_t value) {
  be::store32(header + kDocEntryKeyOffset + 4 * index, static_cast<uint32_t>(value));
}

void encode_doc_entry_ext(const doc_entry_ext& h, uint8_t out[kDocEntryHeaderSize]) {
  // The stores below leave the reserved ranges alone, so without this they would carry whatever
  // the caller's buffer held.
  std::memset(out, 0, kDocEntryHeaderSize);
  be::store32(out + doc_entry_offset::app_data, static_cast<uint32_t>(h.app_data));
  be::store64(out + doc_entry_offset::version, static_cast<uint64_t>(h.version));
  be::store32(out + doc_entry_offset::entry_type, static_cast<uint32_t>(h.type_flags));
  be::store64(out + doc_entry_offset::serial, static_cast<uint64_t>(h.serial));
  be::store64(out + doc_entry_offset::version2, static_cast<uint64_t>(h.version2));
  for (int32_t i = 0; i < kDocEntryKeys; ++i) set_doc_entry_key(out, i, h.keys[i]);
}

// Reserved bytes are not read, so decoding a header and encoding it again turns them to zero. To
// change one field and keep the rest, rewrite it in place.
void decode_doc_entry_ext(const uint8_t bytes[kDocEntryHeaderSize], doc_entry_ext* h) {
  h->app_data = static_cast<int32_t>(be::load32(bytes + doc_entry_offset::app_data));
  h->version = static_cast<int64_t>(be::load64(bytes + doc_entry_offset::version));
  h->type_flags = static_cast<int32_t>(be::load32(bytes + doc_entry_offset::entry_type));
  h->serial = static_cast<int64_t>(be::load64(bytes + doc_entry_offset::serial));
  h->version2 = static_cast<int64_t>(be::load64(bytes + doc_entry_offset::version2));
  for (int32_t i = 0; i < kDocEntryKeys; ++i) h->keys[i] = doc_entry_key(bytes, i);
}

int32_t doc_entry_view_message(int32_t app_data) {
  // This bit is tested before the sub-kind and wins over it.
  if (app_data & 0x2) return 544;
  // The mask drops the low 12 and the top 8 bits, and what remains must equal one case exactly:
  // 0x1100 becomes 0x1000 and gives 545, while 0x3000, with two bits set, falls to 551.
  switch (app_data & 0xFFF000) {
    case 0x1000: case 0x10000: return 545;
    case 0x2000: return 546;
    case 0x4000: case 0x100000: return 547;
    case 0x8000: return 548;
    case 0x20000: case 0x40000: return 549;
    case 0x80000: return 550;
    default: return 551;
  }
}

// app_data matters for types 0 and 2 only. Type 3, like any value not listed, gets 554.
int32_t doc_entry_kind_message(int32_t app_data, int32_t entry_type) {
  switch (entry_type) {
    case 0: return (app_data & 0x100) ? 553 : 554;
    case 1: return 553;
    case 2: return doc_entry_view_message(app_data);
    case 4: return 552;
    default: return 554;
  }
}
