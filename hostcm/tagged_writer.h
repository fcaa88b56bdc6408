// The writing side of a tagged stream: appends values to a ByteSink laid out
// as the cursor reads them (big-endian, each value at the next multiple of its
// size counted from the member's first byte, zero bytes as padding). The first
// failed append makes this and every later call answer st::stream_not_written
// without writing more; what was written stays in the member.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string_view>

#include "host/core/byte_sink.h"
#include "host/core/status.h"
#include "hostcm/memory_sink.h"

class TaggedWriter {
 public:
  explicit TaggedWriter(ByteSink& sink) : sink_(sink) {}

  Status i16(int16_t value);
  Status i32(int32_t value);
  Status i64(int64_t value);
  Status f64(double value);
  Status byte(uint8_t value);
  // count single bytes as they stand: no count, no alignment.
  Status bytes(const void* data, int32_t count);

  // Counted values: an aligned int32 count, then at once the elements.
  Status counted(const void* data, int32_t count);
  Status counted_text(std::string_view text);
  Status counted_i16(const int16_t* values, int32_t count);
  Status counted_i32(const int32_t* values, int32_t count);
  Status counted_i64(const int64_t* values, int32_t count);
  Status counted_double(const double* values, int32_t count);

  Status tag(int16_t tag) { return i16(tag); }
  // The version tag with its value 1, which template and style streams put first.
  Status version();
  // The end tag that closes one object's stream.
  Status end();

  Status status() const { return status_; }
  int64_t position() const { return sink_.size(); }

  // Appends the values of a pack format through the host's pack codec (codes
  // s i l L d c b S; "*" before a code for a counted value given as an int32
  // count then a pointer; a number n from 1 to 16777216 before a code for n
  // values given as a pointer; blanks separate groups). Arguments: s, i, c, b
  // and S as int, l and L as int64_t, d as double. A format that is empty or
  // has a group it does not know writes nothing and answers
  // st::stream_not_written.
  Status pack(const char* format, ...);
  Status vpack(const char* format, va_list args);

 private:
  // Padding to a multiple of size and the size bytes of the value, in one append.
  Status put(const void* big_endian_value, int32_t size);
  // An unsigned value of 2, 4 or 8 bytes, made big-endian and put.
  template <typename Unsigned>
  Status put_big(Unsigned value);
  Status append(const void* data, size_t count);
  // An int32 count, then the values of a pack code.
  Status array(char code, const void* values, int32_t count);
  // A codec status: any failure stops the writer.
  Status settle(Status s);

  ByteSink& sink_;
  Status status_ = 0;
};

// What a writer answers for a write done by another routine (an object's own
// writer, a service of the item store): 0 for success, a positive note
// included, and st::stream_not_written for any failure, so that a writer
// stops at its first failure and reports it as the one status.
inline Status written(Status s) { return failed(s) ? st::stream_not_written : 0; }
