// Entry-header keys and reference counts of document-store entries.
#include "yol/paths/entry_keys.h"

#include <cstdint>
#include <cstring>


namespace {
// Used wherever the entry's header is read; docincr and docdecr pass kCountRequest instead because
// they need use_count.
constexpr int32_t kInfoRequest = 0x8;
constexpr int32_t kCountRequest = 0x408;

// A null name goes to xysinfo with length -1 whatever length the caller gave, which addresses the
// handle's own item. The other store calls here repeat that rule, so a read and the write after it
// reach the same entry.
Status read_info(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t request,
                 StoreInfo* info) {
  // Cleared first so that a field xysinfo does not fill reads as null or zero, which the header
  // check in read_header relies on.
  std::memset(info, 0, sizeof *info);
  return xysinfo(directory, info, name, name ? length : -1, number, request);
}

// A copy of the entry's header; the store's copy lives only until the handle's
// next xysinfo.
Status read_header(IsHandle directory, const char* name, int32_t length, int32_t number,
                   uint8_t header[kDocEntryHeaderSize]) {
  StoreInfo info;
  Status s = read_info(directory, name, length, number, kInfoRequest, &info);
  if (failed(s)) return s;
  // The copy below takes a fixed 120 bytes, so a missing or shorter block has to be turned away
  // first; a longer one is accepted and only its first 120 bytes are used.
  if (!info.info || info.info_length < kDocEntryHeaderSize) return st::stream_unreadable;
  std::memcpy(header, info.info, kDocEntryHeaderSize);
  return 0;
}

// Replaces the information block as a whole, so callers pass a header they have just read and
// altered, never one holding the changed key alone.
Status write_header(IsHandle directory, const char* name, int32_t length, int32_t number,
                    const uint8_t header[kDocEntryHeaderSize]) {
  OpenRecord block{};
  // The record only points at the caller's array, which must stay alive until xysattu returns.
  block.info = header;
  block.info_length = kDocEntryHeaderSize;
  return xysattu(directory, name, name ? length : -1, number, is_attr::info, &block);
}


bool valid_index(int32_t index) { return index >= 0 && index < kDocEntryKeys; }

Status write_count(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t count) {
  OpenRecord block{};
  // The new count travels in the record's offset field; is_attr::use_count tells xysattu which
  // attribute is being set.
  block.offset = count;
  return xysattu(directory, name, name ? length : -1, number, is_attr::use_count, &block);
}

// Reference counts belong to numbered entries: a named entry without a number
// has none.
bool has_count(const char* name, int32_t number) { return !(name && number == 0); }
}  // namespace

Status docgky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t* key) {
  if (!key) return keystatus::bad_index;
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  // Checked after the read, so a store failure is answered ahead of a bad index. On either failure
  // *key still holds the index that was passed in.
  if (!valid_index(*key)) return keystatus::bad_index;
  *key = doc_entry_key(header, *key);
  return 0;
}

Status docgkys(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t keys[kDocEntryKeys]) {
  if (!keys) return keystatus::bad_index;
  uint8_t header[kDocEntryHeaderSize];
  // Reading into a local header first leaves the caller's array untouched on failure.
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  for (int32_t i = 0; i < kDocEntryKeys; ++i) keys[i] = doc_entry_key(header, i);
  return 0;
}

Status docpky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t index, int32_t value) {
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  if (!valid_index(index)) return keystatus::bad_index;
  if (doc_entry_key(header, index) == value) return 0;
  set_doc_entry_key(header, index, value);
  return write_header(directory, name, length, number, header);
}

Status docpkys(IsHandle directory, const char* name, int32_t length, int32_t number,
               const int32_t plus_one[kDocEntryKeys]) {
  if (!plus_one) return keystatus::bad_index;
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  bool changed = false;
  for (int32_t i = 0; i < kDocEntryKeys; ++i) {
    // Since 0 means keep, this routine cannot set a key to -1; docpky can.
    if (plus_one[i] == 0) continue;
    // For example, 6 stores 5 and 1 stores 0. The subtraction is unsigned because INT32_MIN minus
    // 1 would overflow as a signed value.
    const auto key = static_cast<int32_t>(static_cast<uint32_t>(plus_one[i]) - 1u);
    if (doc_entry_key(header, i) == key) continue;
    set_doc_entry_key(header, i, key);
    changed = true;
  }
  return changed ? write_header(directory, name, length, number, header) : 0;
}

Status docincr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  // Answers before any store call, so such an entry need not even exist.
  if (!has_count(name, number)) return 0;
  StoreInfo info;
  Status s = read_info(directory, name, length, number, kCountRequest, &info);
  if (failed(s)) return s;
  // Adding one to the largest count would overflow, so the stored count is left alone and an error
  // answered.
  if (info.use_count == INT32_MAX) return st::stream_unreadable;
  return write_count(directory, name, length, number, info.use_count + 1);
}

Status docdecr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  if (!has_count(name, number)) return 0;
  StoreInfo info;
  Status s = read_info(directory, name, length, number, kCountRequest, &info);
  if (failed(s)) return s;
  // The last reference removes the entry itself instead of writing a zero: a count of 2 becomes 1,
  // and the next call deletes.
  if (info.use_count == 1) return xysdel(directory, name, name ? length : -1, number);
  if (info.use_count == INT32_MIN) return st::stream_unreadable;
  return write_count(directory, name, length, number, info.use_count - 1);
}
