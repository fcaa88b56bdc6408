// Writing and reading members, and listing directories.
#include <algorithm>
#include <cstring>

#include "host/core/big_endian.h"
#include "host/core/byte_sink.h"
#include "host/stores/itemstore_internal.h"
#include "host/stores/pack.h"

namespace {
bool data_item(const Handle& h) { return h.kind == is_kind::member || h.kind == is_kind::link; }

// The handle of a member or link opened for writing.
Handle* writer_of(IsHandle id, Status* status) {
  Handle* h = handle_of(id, status);
  if (!h) return nullptr;
  if (!data_item(*h)) *status = is_st::wrong_kind;
  else if (!h->writing) *status = is_st::access;
  else *status = h->write_failure;
  // A kept write failure also gives null, so after one failed write each later call through here
  // answers that same status and appends nothing.
  return failed(*status) ? nullptr : h;
}

// A failed write spoils the member: nothing of it is stored at the close.
Status remember(Handle* h, Status s) {
  // Callers get their handle from writer_of, which turns away one that has already failed, so the
  // first failure is the one kept.
  if (failed(s)) h->write_failure = s;
  return s;
}

// Only "D", blanks aside.
bool directory_format(const char* format) {
  // "D" and " D " pass; "DD", a blank string and null do not.
  if (!format) return false;
  int letters = 0;
  for (const char* p = format; *p; ++p) {
    if (*p == ' ') continue;
    if (*p != 'D') return false;
    ++letters;
  }
  return letters == 1;
}

Status next_entry(Handle* h, DirectoryRecord* record) {
  if (h->kind != is_kind::directory && h->kind != is_kind::store) return is_st::wrong_kind;
  ItemRow row;
  Status s = h->store->db->next_child(h->item, h->listed, &row);
  // Tests for any nonzero status, so is_st::end too leaves the cursor and the record as they were,
  // and a repeated call asks again after the same entry.
  if (s != 0) return s;
  h->listed = row.id;
  *record = DirectoryRecord{};
  record->kind = static_cast<uint16_t>(row.kind);
  record->name_length = static_cast<uint16_t>(row.name.size());
  record->info_length = static_cast<uint16_t>(row.info.size());
  record->number = row.number;
  // A directory reports its number of entries, anything else its bytes. The field is 32 bits wide,
  // so 3,000,000,000 would be reported as 2,147,483,647.
  int64_t size = row.kind == is_kind::directory ? row.count : row.size;
  record->size_or_count = static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
  record->date_stamp = row.modified;
  record->created = row.created;
  record->entry_type = row.entry_type;
  std::memcpy(record->name, row.name.data(), row.name.size());
  std::memcpy(record->info, row.info.data(), row.info.size());
  return 0;
}
}  // namespace

void encode_directory_record(const DirectoryRecord& r, uint8_t out[kDirectoryRecordSize]) {
  // Clears the gap at bytes 6 and 7 and the unused tails of the name (from 36, up to 292) and the
  // information (from 292), so no stale caller memory stays in the record.
  std::memset(out, 0, kDirectoryRecordSize);
  be::store16(out, r.kind);
  // The stored length is capped just as the copy below is, so decode_directory_record does not
  // refuse a record made here.
  be::store16(out + 2, std::min<uint16_t>(r.name_length, sizeof r.name));
  be::store16(out + 4, std::min<uint16_t>(r.info_length, sizeof r.info));
  be::store32(out + 8, static_cast<uint32_t>(r.number));
  be::store32(out + 12, static_cast<uint32_t>(r.size_or_count));
  be::store_double(out + 16, r.date_stamp);
  be::store_double(out + 24, r.created);
  be::store32(out + 32, static_cast<uint32_t>(r.entry_type));
  std::memcpy(out + 36, r.name, std::min<size_t>(r.name_length, sizeof r.name));
  std::memcpy(out + 292, r.info, std::min<size_t>(r.info_length, sizeof r.info));
}

Status decode_directory_record(const uint8_t* bytes, int32_t length, DirectoryRecord* r) {
  // A longer buffer is accepted and its extra bytes ignored.
  if (!bytes || !r || length < kDirectoryRecordSize) return st::stream_unreadable;
  *r = DirectoryRecord{};
  r->kind = be::load16(bytes);
  r->name_length = be::load16(bytes + 2);
  r->info_length = be::load16(bytes + 4);
  // The lengths come from the input and must be checked before they size the copies below. On this
  // failure *r has already been reset and partly filled.
  if (r->name_length > sizeof r->name || r->info_length > sizeof r->info) return st::stream_unreadable;
  r->number = static_cast<int32_t>(be::load32(bytes + 8));
  r->size_or_count = static_cast<int32_t>(be::load32(bytes + 12));
  r->date_stamp = be::load_double(bytes + 16);
  r->created = be::load_double(bytes + 24);
  r->entry_type = static_cast<int32_t>(be::load32(bytes + 32));
  std::memcpy(r->name, bytes + 36, r->name_length);
  std::memcpy(r->info, bytes + 292, r->info_length);
  return 0;
}

Status xyswrit(IsHandle handle, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = writer_of(handle, &s);
  if (!h) return s;
  // A bad format counts as a failed write too, and is caught before the argument list is started.
  if (!pack::valid(format)) return remember(h, is_st::bad_request);
  va_list args;
  va_start(args, format);
  // A failed write fails the handle: its close stores nothing of the member.
  s = pack::append(h->writer, kIsMaxMember, format, &args);
  va_end(args);
  return remember(h, s);
}

Status xysread(IsHandle handle, const char* format, ...) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  va_list args;
  va_start(args, format);
  // Tested before the handle's kind, because this format is meant for store and directory handles;
  // next_entry answers wrong_kind for a member or link.
  if (directory_format(format)) {
    auto* out = va_arg(args, uint8_t*);
    DirectoryRecord record;
    s = !out ? is_st::bad_request : next_entry(h, &record);
    // At the end of the listing, or on a failure, the caller's buffer is left untouched.
    if (s == 0) encode_directory_record(record, out);
  } else if (!data_item(*h)) {
    s = is_st::wrong_kind;
  } else if (h->writing) {
    s = is_st::access;
  } else if (!pack::valid(format)) {
    s = is_st::bad_request;
  } else {
    // The position is kept in the handle, so it carries over from one call to the next.
    s = pack::read(h->reader, &h->position, format, &args);
  }
  // Every branch above sets s and falls through to here; a return from inside one would skip the
  // va_end that va_start requires.
  va_end(args);
  return s;
}

Status itemstore_next_entry(IsHandle directory, DirectoryRecord* record) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(directory, &s);
  if (!h) return s;
  if (!record) return is_st::bad_request;
  // Moves the same cursor as xysread with "D", so calls of both kinds on one handle continue a
  // single listing.
  return next_entry(h, record);
}

Status itemstore_append(IsHandle member, const void* data, size_t count) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = writer_of(member, &s);
  if (!h) return s;
  if (!data && count > 0) return remember(h, is_st::bad_request);
  // Compares with the room left instead of adding count to the size, a sum that a huge count could
  // wrap around.
  if (count > static_cast<size_t>(kIsMaxMember - h->writer.size())) return remember(h, is_st::too_long);
  return remember(h, h->writer.append(data, count));
}

Status itemstore_append_aligned(IsHandle member, const void* data, size_t count, int32_t alignment) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = writer_of(member, &s);
  if (!h) return s;
  // Only 1, 2, 4 and 8 pass: 4 & 3 is 0, while 6 & 5 is 4.
  if ((!data && count > 0) || alignment < 1 || alignment > 8 || (alignment & (alignment - 1)) != 0)
    return remember(h, is_st::bad_request);
  const size_t pad = padding_to(h->writer.size(), alignment);
  // Padding uses up the member's limit as well: at 13 bytes, an alignment of 8 puts 3 bytes before
  // the data.
  if (pad + count > static_cast<size_t>(kIsMaxMember - h->writer.size())) return remember(h, is_st::too_long);
  return remember(h, h->writer.append_aligned(data, count, alignment));
}

Status itemstore_written(IsHandle member, int64_t* count) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = writer_of(member, &s);
  if (!h) return s;
  // Not passed to remember: a bad query leaves the member's writes intact.
  if (!count) return is_st::bad_request;
  *count = h->writer.size();
  return 0;
}

Status itemstore_read_bytes(IsHandle member, int64_t at, uint8_t* out, size_t room, size_t* got) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(member, &s);
  if (!h) return s;
  if (!data_item(*h)) return is_st::wrong_kind;
  if (h->writing) return is_st::access;
  if (!got || at < 0 || (!out && room > 0)) return is_st::bad_request;
  *got = 0;
  const int64_t left = h->reader.size() - at;
  // Reading at or past the end succeeds with *got at 0.
  if (left <= 0 || room == 0) return 0;
  // With 100 bytes, at 90 and room 64, left is 10 and so is count. left is positive here, so the
  // unsigned comparison is exact.
  const size_t count = static_cast<uint64_t>(left) < room ? static_cast<size_t>(left) : room;
  // Reads at the caller's offset and leaves h->position, which xysread uses, where it was.
  s = h->reader.copy(at, count, out);
  if (!failed(s)) *got = count;
  return s;
}

Status itemstore_hold_reads(IsHandle handle, bool hold) {
  std::lock_guard<std::recursive_mutex> lock(itemstore_lock());
  Status s;
  Handle* h = handle_of(handle, &s);
  if (!h) return s;
  if (hold) {
    ++h->read_holds;
    return h->store->db->begin_read();
  }
  // The database is shared by all handles of the file, so a handle may release only holds it took
  // itself, or it would end another's.
  if (h->read_holds == 0) return is_st::bad_request;
  --h->read_holds;
  h->store->db->end_read();
  return 0;
}
