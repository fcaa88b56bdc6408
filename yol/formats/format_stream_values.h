// The values of a stored format, read either from a member held whole in
// memory or record by record from the item store, and replayed into the
// record buffer of a format control data set the same way for both.
#pragma once
#include <cstdint>
#include <functional>

#include "host/stores/itemstore.h"
#include "host/core/status.h"
#include "yol/formats/format_control.h"
#include "hostcm/tagged_cursor.h"

// Aligned big-endian values in member order. Every read answers 0 or a
// failure: st::short_read when the member ends inside the value.
class StoredValues {
 public:
  virtual ~StoredValues() = default;
  virtual Status read_byte(uint8_t* value) = 0;
  virtual Status read_i16(int16_t* value) = 0;
  virtual Status read_i32(int32_t* value) = 0;
  virtual Status read_i64(int64_t* value) = 0;
  virtual Status read_double(double* value) = 0;
  // count bytes, unaligned.
  virtual Status read_bytes(void* destination, int32_t count) = 0;
  virtual Status skip_bytes(int32_t count) = 0;
};

// Over a whole member in memory.
class CursorValues final : public StoredValues {
 public:
  CursorValues(const void* data, int64_t length) : cursor_(data, length) {}
  Status read_byte(uint8_t* v) override { return cursor_.read_byte(v); }
  Status read_i16(int16_t* v) override { return cursor_.read_i16(v); }
  Status read_i32(int32_t* v) override { return cursor_.read_i32(v); }
  Status read_i64(int64_t* v) override { return cursor_.read_i64(v); }
  Status read_double(double* v) override { return cursor_.read_double(v); }
  Status read_bytes(void* d, int32_t n) override { return cursor_.read_bytes(d, n); }
  Status skip_bytes(int32_t n) override { return cursor_.skip_bytes(n); }

 private:
  TaggedCursor cursor_;
};

// Over a member open for reading in the item store (xysread).
class MemberValues final : public StoredValues {
 public:
  explicit MemberValues(IsHandle member) : member_(member) {}
  Status read_byte(uint8_t* v) override { return read("c", v); }
  Status read_i16(int16_t* v) override { return read("s", v); }
  Status read_i32(int32_t* v) override { return read("i", v); }
  Status read_i64(int64_t* v) override { return read("l", v); }
  Status read_double(double* v) override { return read("d", v); }
  Status read_bytes(void* destination, int32_t count) override;
  Status skip_bytes(int32_t count) override;

 private:
  template <class T>
  Status read(const char* code, T* value) {
    return short_at_end(xysread(member_, code, value));
  }
  // The end of the member inside a value is a short read, not a note.
  static Status short_at_end(Status s) { return status_is(s, is_st::end) ? st::short_read : s; }

  IsHandle member_;
};

// Reads a stored format's header and rows into `record` (FMTNAME is the
// caller's), calling write_row after each row. A row count of 0 writes
// nothing; a negative count answers st::stream_unreadable.
Status replay_stored_format(StoredValues& values, CntlinRecord* record, const std::function<Status()>& write_row);
