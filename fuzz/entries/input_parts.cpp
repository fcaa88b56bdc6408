/*
 * Cuts a fuzz input into a switches byte and typed parts, and writes item-store directories and
 * members through one shared open call.
 */
#include "fuzz/entries/input_parts.h"

#include <algorithm>

#include "host/core/big_endian.h"
#include "host/core/narrowing.h"

void split_input_parts(const uint8_t* data, size_t size, size_t kinds, uint8_t* switches, std::string_view* bytes,
                       bool* given) {
  // Returns with the outputs as the caller set them; zero kinds would also make the modulo below
  // divide by zero.
  if (!data || size == 0 || kinds == 0) return;
  *switches = data[0];
  for (size_t at = 1; at + 3 <= size;) {
    const size_t kind = data[at] % kinds;
    const size_t length = std::min<size_t>(be::load16(data + at + 1), size - at - 3);
    // The view points into data, which must outlive it. With 3 kinds, a kind byte of 7 fills part
    // 1; given tells an empty part from an absent one.
    bytes[kind] = {reinterpret_cast<const char*>(data + at + 3), length};
    given[kind] = true;
    at += 3 + length;
  }
}

Status open_input_entry(IsHandle parent, std::string_view name, int32_t kind, int32_t access, OpenRecord* record,
                        IsHandle* out) {
  return xysopen(parent, out, name.data(), size32(name.size()), nullptr, kind, access, record);
}

Status write_input_member(IsHandle directory, std::string_view name, std::string_view bytes) {
  IsHandle m = 0;
  Status s = open_input_entry(directory, name, is_kind::member, is_access::write_new, nullptr, &m);
  if (failed(s)) return s;
  s = itemstore_append(m, bytes.data(), bytes.size());
  // The member is closed even when the append failed, and the append's failure is the one
  // reported.
  const Status c = xysclos(m, 0);
  return failed(s) ? s : c;
}

Status make_input_directory(IsHandle parent, std::string_view name, std::string_view info, std::string_view label,
                            IsHandle* out) {
  OpenRecord r{};
  // An empty block or label is passed as null with length 0.
  r.info = info.empty() ? nullptr : info.data();
  r.info_length = size32(info.size());
  r.label = label.empty() ? nullptr : label.data();
  r.label_length = size32(label.size());
  return open_input_entry(parent, name, is_kind::directory, is_access::update, &r, out);
}
