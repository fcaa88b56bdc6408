/*
 * Appends bytes to a vector it refers to but does not own, turning allocation failures into a
 * status instead of an exception.
 */
#include "host/core/vector_sink.h"

#include <new>
#include <stdexcept>

Status VectorSink::append(const void* data, size_t count) {
  if (count == 0) return 0;
  if (!data) return st::stream_not_written;
  const auto* p = static_cast<const uint8_t*>(data);
  try {
    bytes_.insert(bytes_.end(), p, p + count);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  } catch (const std::length_error&) {
    return st::out_of_memory;
  }
  return 0;
}
