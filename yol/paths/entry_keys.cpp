// Entry-header keys and reference counts of document-store entries.
#include "yol/paths/entry_keys.h"

#include <cstdint>
#include <cstring>

#include "host/big_endian.h"

namespace {
constexpr int32_t kInfoRequest = 0x8;
constexpr int32_t kCountRequest = 0x408;

Status read_info(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t request,
                 StoreInfo* info) {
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
  if (!info.info || info.info_length < kDocEntryHeaderSize) return st::stream_unreadable;
  std::memcpy(header, info.info, kDocEntryHeaderSize);
  return 0;
}

Status write_header(IsHandle directory, const char* name, int32_t length, int32_t number,
                    const uint8_t header[kDocEntryHeaderSize]) {
  OpenRecord block{};
  block.info = header;
  block.info_length = kDocEntryHeaderSize;
  return xysattu(directory, name, name ? length : -1, number, is_attr::info, &block);
}

int32_t key_at(const uint8_t* header, int32_t index) {
  return static_cast<int32_t>(be::load32(header + kDocEntryKeyOffset + 4 * index));
}
void set_key_at(uint8_t* header, int32_t index, int32_t value) {
  be::store32(header + kDocEntryKeyOffset + 4 * index, static_cast<uint32_t>(value));
}

bool valid_index(int32_t index) { return index >= 0 && index < kDocEntryKeys; }

Status write_count(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t count) {
  OpenRecord block{};
  block.offset = count;
  return xysattu(directory, name, name ? length : -1, number, is_attr::use_count, &block);
}

// Reference counts belong to numbered entries: a named entry without a number
// has none.
bool has_count(const char* name, int32_t number) { return !(name && number == 0); }
}  // namespace

void encode_doc_entry_ext(const doc_entry_ext& h, uint8_t out[kDocEntryHeaderSize]) {
  std::memset(out, 0, kDocEntryHeaderSize);
  be::store32(out + 0, static_cast<uint32_t>(h.app_data));
  be::store64(out + 8, static_cast<uint64_t>(h.version));
  be::store32(out + 16, static_cast<uint32_t>(h.type_flags));
  be::store64(out + 24, static_cast<uint64_t>(h.serial));
  be::store64(out + 32, static_cast<uint64_t>(h.version2));
  for (int32_t i = 0; i < kDocEntryKeys; ++i) set_key_at(out, i, h.keys[i]);
}

void decode_doc_entry_ext(const uint8_t bytes[kDocEntryHeaderSize], doc_entry_ext* h) {
  h->app_data = static_cast<int32_t>(be::load32(bytes + 0));
  h->version = static_cast<int64_t>(be::load64(bytes + 8));
  h->type_flags = static_cast<int32_t>(be::load32(bytes + 16));
  h->serial = static_cast<int64_t>(be::load64(bytes + 24));
  h->version2 = static_cast<int64_t>(be::load64(bytes + 32));
  for (int32_t i = 0; i < kDocEntryKeys; ++i) h->keys[i] = key_at(bytes, i);
}

Status docgky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t* key) {
  if (!key) return keystatus::bad_index;
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  if (!valid_index(*key)) return keystatus::bad_index;
  *key = key_at(header, *key);
  return 0;
}

Status docgkys(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t keys[kDocEntryKeys]) {
  if (!keys) return keystatus::bad_index;
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  for (int32_t i = 0; i < kDocEntryKeys; ++i) keys[i] = key_at(header, i);
  return 0;
}

Status docpky(IsHandle directory, const char* name, int32_t length, int32_t number, int32_t index, int32_t value) {
  uint8_t header[kDocEntryHeaderSize];
  Status s = read_header(directory, name, length, number, header);
  if (failed(s)) return s;
  if (!valid_index(index)) return keystatus::bad_index;
  if (key_at(header, index) == value) return 0;
  set_key_at(header, index, value);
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
    if (plus_one[i] == 0) continue;
    const auto key = static_cast<int32_t>(static_cast<uint32_t>(plus_one[i]) - 1u);
    if (key_at(header, i) == key) continue;
    set_key_at(header, i, key);
    changed = true;
  }
  return changed ? write_header(directory, name, length, number, header) : 0;
}

Status docincr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  if (!has_count(name, number)) return 0;
  StoreInfo info;
  Status s = read_info(directory, name, length, number, kCountRequest, &info);
  if (failed(s)) return s;
  if (info.use_count == INT32_MAX) return st::stream_unreadable;
  return write_count(directory, name, length, number, info.use_count + 1);
}

Status docdecr(IsHandle directory, const char* name, int32_t length, int32_t number) {
  if (!has_count(name, number)) return 0;
  StoreInfo info;
  Status s = read_info(directory, name, length, number, kCountRequest, &info);
  if (failed(s)) return s;
  if (info.use_count == 1) return xysdel(directory, name, name ? length : -1, number);
  if (info.use_count == INT32_MIN) return st::stream_unreadable;
  return write_count(directory, name, length, number, info.use_count - 1);
}
