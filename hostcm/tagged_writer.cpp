/*
 * Encodes values as big-endian bytes and hands them to the sink, single values through
 * pack::append_value and arrays and formats through the pack codec. Every path ends in the shared
 * status_: once it is nonzero, nothing more reaches the sink, so a caller may write a whole run of
 * values and look at the status once at the end.
 */
#include "hostcm/tagged_writer.h"

#include <bit>

#include "host/core/big_endian.h"
#include "host/core/narrowing.h"
#include "host/stores/pack.h"
#include "hostcm/tagged_stream.h"

namespace {
// A tagged stream has no size limit of its own; its sink may refuse bytes.
constexpr int64_t kNoLimit = pack::kUnlimited;
}  // namespace

// Success returns the status already held and never clears it; any nonzero sink or codec status
// becomes the one failure.
Status TaggedWriter::settle(Status s) {
  if (s != 0) status_ = st::stream_not_written;
  return status_;
}

Status TaggedWriter::append(const void* data, size_t count) {
  if (status_ != 0) return status_;
  return settle(sink_.append(data, count));
}

Status TaggedWriter::put(const void* big_endian_value, int32_t size) {
  if (status_ != 0) return status_;
  return settle(pack::append_value(sink_, kNoLimit, big_endian_value, size));
}

// The callers cast to unsigned first, which keeps the bit pattern of negative values while the
// bytes are reordered.
template <typename Unsigned>
Status TaggedWriter::put_big(Unsigned value) {
  value = be::to_big(value);
  return put(&value, static_cast<int32_t>(sizeof value));
}

Status TaggedWriter::i16(int16_t value) { return put_big(static_cast<uint16_t>(value)); }
Status TaggedWriter::i32(int32_t value) { return put_big(static_cast<uint32_t>(value)); }
Status TaggedWriter::i64(int64_t value) { return put_big(static_cast<uint64_t>(value)); }
Status TaggedWriter::f64(double value) { return put_big(std::bit_cast<uint64_t>(value)); }

Status TaggedWriter::byte(uint8_t value) { return append(&value, 1); }

Status TaggedWriter::bytes(const void* data, int32_t count) {
  // Bad arguments stop the writer for good too, since a stream with a value left out could not be
  // read back in step.
  if (count < 0 || (count > 0 && !data)) return status_ = st::stream_not_written;
  return count > 0 ? append(data, static_cast<size_t>(count)) : status_;
}

Status TaggedWriter::array(char code, const void* values, int32_t count) {
  if (count < 0 || (count > 0 && !values)) return status_ = st::stream_not_written;
  if (status_ != 0) return status_;
  return settle(pack::append_array(sink_, kNoLimit, code, true, values, count));
}

Status TaggedWriter::counted(const void* data, int32_t count) { return array('c', data, count); }
Status TaggedWriter::counted_text(std::string_view text) {
  // The count is stored as an int32, so a longer text is refused before its size is narrowed.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return status_ = st::stream_not_written;
  return array('c', text.data(), size32(text.size()));
}
Status TaggedWriter::counted_i16(const int16_t* values, int32_t count) { return array('s', values, count); }
Status TaggedWriter::counted_i32(const int32_t* values, int32_t count) { return array('i', values, count); }
Status TaggedWriter::counted_i64(const int64_t* values, int32_t count) { return array('l', values, count); }
Status TaggedWriter::counted_double(const double* values, int32_t count) { return array('d', values, count); }

// The result of the tag can be dropped: if it failed, i64 writes nothing and returns the same
// failure.
Status TaggedWriter::version() {
  tag(tag::version);
  return i64(tagged::kVersion);
}

Status TaggedWriter::end() { return tag(tag::end); }

Status TaggedWriter::pack(const char* format, ...) {
  va_list args;
  va_start(args, format);
  Status s = vpack(format, args);
  va_end(args);
  return s;
}

Status TaggedWriter::vpack(const char* format, va_list args) {
  if (status_ != 0) return status_;
  if (!pack::valid(format)) return status_ = st::stream_not_written;
  // Where va_list is an array type, a parameter of that type is really a pointer, and its address
  // would have the wrong type. The local copy gives the codec a true va_list to advance.
  va_list ap;
  va_copy(ap, args);
  Status s = pack::append(sink_, kNoLimit, format, &ap);
  va_end(ap);
  return settle(s);
}
