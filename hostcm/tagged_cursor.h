// The reading cursor of a tagged stream: a forward-only position over a whole
// member held in memory. Values are big-endian; each sits at the next position
// (counted from the member's first byte) that is a multiple of its size, so the
// cursor rounds its offset up before a read. A read that finds too few bytes
// gives 0 (or zeroed bytes) and answers st::short_read; counts that do not fit
// what is left answer st::stream_unreadable. Nothing is allocated and nothing
// past the member is touched.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/core/big_endian.h"
#include "host/core/status.h"

class TaggedCursor {
 public:
  TaggedCursor() = default;
  // The member's bytes stay owned by the caller and must outlive the cursor.
  TaggedCursor(const void* data, int64_t length)
      : data_(static_cast<const uint8_t*>(data)), length_(data && length > 0 ? length : 0) {}

  int64_t offset() const { return offset_; }
  int64_t length() const { return length_; }
  int64_t remaining() const { return offset_ < length_ ? length_ - offset_ : 0; }
  bool at_end() const { return offset_ >= length_; }

  Status read_byte(uint8_t* value) {
    if (offset_ + 1 > length_) return fail(value);
    *value = data_[offset_++];
    return 0;
  }
  Status read_i16(int16_t* value) {
    const uint8_t* p = take(2);
    if (!p) return fail(value);
    *value = static_cast<int16_t>(be::load16(p));
    return 0;
  }
  Status read_i32(int32_t* value) {
    const uint8_t* p = take(4);
    if (!p) return fail(value);
    *value = static_cast<int32_t>(be::load32(p));
    return 0;
  }
  Status read_i64(int64_t* value) {
    const uint8_t* p = take(8);
    if (!p) return fail(value);
    *value = static_cast<int64_t>(be::load64(p));
    return 0;
  }
  Status read_double(double* value) {
    const uint8_t* p = take(8);
    if (!p) return fail(value);
    *value = be::load_double(p);
    return 0;
  }
  // count bytes, unaligned; on a short read the destination is zeroed and the
  // offset stays.
  Status read_bytes(void* destination, int64_t count);
  // Moves past count bytes without copying them.
  Status skip_bytes(int64_t count);

  // Counted values: an int32 count, then at once its elements (no padding).
  // A count that is negative or holds more elements than the member has left
  // answers st::stream_unreadable, so callers may size a destination from it.
  Status read_count(int32_t element_size, int32_t* count);
  // A counted text or byte string, seen in place: valid while the member is.
  Status read_counted_bytes(const uint8_t** data, int32_t* count);
  Status read_counted_text(std::string_view* text);
  // Counted values copied into a destination of `capacity` elements; a count
  // above the capacity answers st::stream_unreadable and copies nothing.
  Status read_counted(void* destination, int32_t capacity, int32_t* count);
  Status read_counted_i16(int16_t* destination, int32_t capacity, int32_t* count);
  Status read_counted_i32(int32_t* destination, int32_t capacity, int32_t* count);
  Status read_counted_i64(int64_t* destination, int32_t capacity, int32_t* count);
  Status read_counted_double(double* destination, int32_t capacity, int32_t* count);

  // Nesting of the objects being read (read_tagged_object): entering one more
  // than `limit` deep answers false and leaves the depth as it was.
  bool enter_object(int32_t limit) {
    if (depth_ >= limit) return false;
    ++depth_;
    return true;
  }
  void leave_object() { --depth_; }

 private:
  // Rounds the offset up to a multiple of size (kept even when the read then
  // fails) and answers the value's bytes, or null when they are not all there.
  const uint8_t* take(int64_t size) {
    offset_ = (offset_ + size - 1) & ~(size - 1);
    if (offset_ + size > length_) return nullptr;
    const uint8_t* p = data_ + offset_;
    offset_ += size;
    return p;
  }
  template <class T>
  static Status fail(T* value) {
    *value = T{};
    return st::short_read;
  }
  Status read_counted_array(void* destination, int32_t element_size, int32_t capacity,
                            int32_t* count);

  const uint8_t* data_ = nullptr;
  int64_t length_ = 0;
  int64_t offset_ = 0;
  int32_t depth_ = 0;
};
