// The value codec of stored table rows: one record per value, by the column's
// type, in "_buffers_". A text's stored length is bounded by the column's
// width, so a damaged length in a row never reads past the row.
#include <algorithm>
#include <cstring>

#include "destinations/document/helper/helper_internal.h"
#include "host/formats/formats.h"
#include "yol/include/yol_services.h"

namespace {
constexpr Status kBadType = st::make(0x8000802Au);

int32_t text_length(const ColumnRecord* c, const uint8_t* value) {
  int32_t length = 0;
  std::memcpy(&length, value - 4, 4);
  return std::clamp(length, 0, c->width);
}

Status write_text(MemberBlockSink& member, const ColumnRecord* c, const uint8_t* value) {
  return member.counted_bytes(value, text_length(c, value));
}

Status write_handle(MemberBlockSink& member, StringTable* table, const uint8_t* value) {
  StringHandle handle = nullptr;
  std::memcpy(&handle, value, sizeof handle);
  int16_t index = -1;
  Status s = handle ? yolv::yolsstr(table, handle, &index, 0) : 0;
  if (failed(s)) return s;
  if (handle && index < 0) return st::stream_unreadable;  // no room left in the table
  return member.value(&index, sizeof index);
}

// One value of a code (c, s, i, l or d) at the cursor.
Status read_fixed(ValueSource& from, char code, void* out) {
  switch (code) {
    case 'c': return from.cursor->read_byte(static_cast<uint8_t*>(out));
    case 's': return from.cursor->read_i16(static_cast<int16_t*>(out));
    case 'i': return from.cursor->read_i32(static_cast<int32_t*>(out));
    case 'l': return from.cursor->read_i64(static_cast<int64_t*>(out));
    default: return from.cursor->read_double(static_cast<double*>(out));
  }
}

Status read_bytes(ValueSource& from, uint8_t* to, int32_t count) { return from.cursor->read_bytes(to, count); }

// Passes over `count` bytes; a count past the member's end fails the read.
Status skip_bytes(ValueSource& from, int32_t count) { return from.cursor->skip_bytes(count); }

// The counted bytes of a text, at most `room` of them kept: a text stored
// longer than the column now reads it (a column read narrower than it was
// written) is cut to the room, and the rest passed over. The stored length
// is bounded by the member: a count past its end fails the read.
Status read_counted(ValueSource& from, uint8_t* to, int32_t room, int32_t* length) {
  int32_t stored = 0;
  Status s = read_fixed(from, 'i', &stored);
  if (failed(s)) return s;
  if (stored < 0) return st::short_read;
  *length = std::min(stored, room);
  s = read_bytes(from, to, *length);
  if (failed(s) || stored == *length) return s;
  return skip_bytes(from, stored - *length);
}

Status read_text(ValueSource& from, const ColumnRecord* c, uint8_t* to, bool in_row) {
  int32_t length = 0;
  Status s = read_counted(from, to, c->width, &length);
  if (failed(s)) return s;
  // In a row the length is kept before the text and the rest is blank, as
  // the data object keeps it; a value slot is zero-filled so that the text
  // reads back with its own length.
  std::memset(to + length, in_row ? ' ' : 0, static_cast<size_t>(c->width - length));
  if (in_row) std::memcpy(to - 4, &length, 4);
  return 0;
}

Status read_handle(ValueSource& from, uint8_t* to) {
  int16_t index = -1;
  Status s = read_fixed(from, 's', &index);
  StringHandle handle = nullptr;
  if (!failed(s) && index >= 0) s = from.table ? yolv::yolrstr(from.table, &handle, index) : st::stream_unreadable;
  std::memcpy(to, &handle, sizeof handle);
  return s;
}

Status read_number(ValueSource& from, const ColumnRecord* c, uint8_t* to) {
  double value = 0;
  Status s = read_fixed(from, 'd', &value);
  if (c->width < 8) wzcftrc(value, to, c->width);
  else std::memcpy(to, &value, 8);
  return s;
}

template <class T>
Status read_integer(ValueSource& from, char code, uint8_t* to) {
  T value{};
  Status s = read_fixed(from, code, &value);
  std::memcpy(to, &value, sizeof value);
  return s;
}
}  // namespace

bool storable_type(int32_t type) {
  switch (type) {
    case coltype::byte:
    case coltype::i16:
    case coltype::i32:
    case coltype::i64:
    case coltype::number:
    case coltype::zero_text:
    case coltype::counted:
    case coltype::handle: return true;
    default: return false;
  }
}

int32_t packed_alignment(const ColumnRecord* c) {
  switch (c->type) {
    case coltype::i16: return 2;
    case coltype::i32: return 4;
    case coltype::i64:
    case coltype::number:
    case coltype::handle: return 8;
    default: return 1;
  }
}

Status write_value(MemberBlockSink& member, StringTable* table, const ColumnRecord* c, const uint8_t* row) {
  const uint8_t* value = row + c->row_offset;
  switch (c->type) {
    case coltype::byte: return member.value(value, 1);
    case coltype::i16: return member.value(value, 2);
    case coltype::i32: return member.value(value, 4);
    case coltype::i64: return member.value(value, 8);
    case coltype::number: {
      double v = 0;
      if (c->width < 8) v = wzrftrc(value, c->width);
      else std::memcpy(&v, value, 8);
      return member.value(&v, sizeof v);
    }
    case coltype::zero_text:
    case coltype::counted: return write_text(member, c, value);
    case coltype::handle: return write_handle(member, table, value);
    default: return kBadType;
  }
}

size_t stored_row_bound(const ColumnRecord* columns) {
  size_t bound = 0;
  for (const ColumnRecord* c = columns; c; c = c->next) {
    if (c->width == 0 || c->source_kind == colsource::counter) continue;
    switch (c->type) {
      case coltype::byte: bound += 1; break;
      case coltype::i16:
      case coltype::handle: bound += 2 + 1; break;
      case coltype::i32: bound += 4 + 3; break;
      case coltype::zero_text:
      case coltype::counted: bound += 4 + 3 + size_t(std::max(c->width, 0)); break;
      default: bound += 8 + 7; break;
    }
  }
  return bound;
}

Status read_value(ValueSource& from, const ColumnRecord* c, uint8_t* to, bool in_row) {
  Status s = 0;
  switch (c->type) {
    case coltype::byte: s = read_integer<uint8_t>(from, 'c', to); break;
    case coltype::i16: s = read_integer<int16_t>(from, 's', to); break;
    case coltype::i32: s = read_integer<int32_t>(from, 'i', to); break;
    case coltype::i64: s = read_integer<int64_t>(from, 'l', to); break;
    case coltype::number: s = read_number(from, c, to); break;
    case coltype::zero_text:
    case coltype::counted: s = read_text(from, c, to, in_row); break;
    case coltype::handle: s = read_handle(from, to); break;
    default: return kBadType;
  }
  if (failed(s)) std::memset(to, 0, static_cast<size_t>(c->width));
  return s;
}
