/*
 * Takes raw and counted data from the member's bytes and moves the offset past it. The counted
 * reads go through read_count, which checks the count against the bytes left before an element is
 * touched; read_counted_bytes then hands out a view into the member, while read_counted_array
 * copies the elements out in host byte order. When a count is rejected, the offset stays just
 * behind the count and not where the call began.
 */
#include "hostcm/tagged_cursor.h"

#include "host/core/assert.h"

Status TaggedCursor::read_bytes(void* destination, int64_t count) {
  if (count < 0 || (count > 0 && !destination)) return st::short_read;
  // An aligned read that fails may have rounded the offset beyond the length, so even a count of 0
  // can answer short_read here.
  if (offset_ + count > length_) {
    if (count > 0) std::memset(destination, 0, static_cast<size_t>(count));
    return st::short_read;
  }
  if (count > 0) std::memcpy(destination, data_ + offset_, static_cast<size_t>(count));
  offset_ += count;
  return 0;
}

Status TaggedCursor::skip_bytes(int64_t count) {
  if (count < 0 || offset_ + count > length_) return st::short_read;
  offset_ += count;
  return 0;
}

Status TaggedCursor::read_count(int32_t element_size, int32_t* count) {
  Status s = read_i32(count);
  if (s != 0) return s;
  // The product is taken in 64 bits: a count of 0x40000000 with 4-byte elements would wrap to 0 in
  // 32 bits and pass.
  if (*count < 0 || int64_t{*count} * element_size > remaining()) {
    *count = 0;
    return st::stream_unreadable;
  }
  return 0;
}

Status TaggedCursor::read_counted_bytes(const uint8_t** data, int32_t* count) {
  *data = nullptr;
  Status s = read_count(1, count);
  if (s != 0) return s;
  *data = data_ + offset_;
  offset_ += *count;
  YOL_ASSERT(offset_ <= length_);  // read_count bounded the count by what is left
  return 0;
}

Status TaggedCursor::read_counted_text(std::string_view* text) {
  const uint8_t* data;
  int32_t count;
  Status s = read_counted_bytes(&data, &count);
  *text = s == 0 ? std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(count))
                 : std::string_view();
  return s;
}

Status TaggedCursor::read_counted_array(void* destination, int32_t element_size, int32_t capacity,
                                        int32_t* count) {
  Status s = read_count(element_size, count);
  if (s != 0) return s;
  // A null destination counts as capacity 0, so it accepts an empty array and nothing else.
  if (*count > (destination ? capacity : 0)) {
    *count = 0;
    return st::stream_unreadable;
  }
  const uint8_t* p = data_ + offset_;
  auto* out = static_cast<uint8_t*>(destination);
  if (element_size == 1 && *count > 0) std::memcpy(out, p, static_cast<size_t>(*count));
  // Elements follow the count without padding, so 8-byte values may start at offset 4. Loading
  // from bytes and storing with memcpy needs no alignment on either side.
  for (int32_t i = 0; element_size > 1 && i < *count; ++i, p += element_size, out += element_size) {
    switch (element_size) {
      case 2: {
        uint16_t v = be::load16(p);
        std::memcpy(out, &v, 2);
        break;
      }
      case 4: {
        uint32_t v = be::load32(p);
        std::memcpy(out, &v, 4);
        break;
      }
      case 8: {
        uint64_t v = be::load64(p);
        std::memcpy(out, &v, 8);
        break;
      }
    }
  }
  // With a count of 3 at offset 0 and 8-byte elements, the offset goes from 4 to 28.
  offset_ += int64_t{*count} * element_size;
  YOL_ASSERT(offset_ <= length_);
  return 0;
}

Status TaggedCursor::read_counted(void* destination, int32_t capacity, int32_t* count) {
  return read_counted_array(destination, 1, capacity, count);
}
Status TaggedCursor::read_counted_i16(int16_t* destination, int32_t capacity, int32_t* count) {
  return read_counted_array(destination, 2, capacity, count);
}
Status TaggedCursor::read_counted_i32(int32_t* destination, int32_t capacity, int32_t* count) {
  return read_counted_array(destination, 4, capacity, count);
}
Status TaggedCursor::read_counted_i64(int64_t* destination, int32_t capacity, int32_t* count) {
  return read_counted_array(destination, 8, capacity, count);
}
Status TaggedCursor::read_counted_double(double* destination, int32_t capacity, int32_t* count) {
  return read_counted_array(destination, 8, capacity, count);
}
