// Where the pack codec (host/stores/pack.h) puts its bytes: an append-only member
// whose current size is the position of the next byte, so that values are
// aligned from the member's first byte. VectorSink appends to a std::vector;
// a tagged stream's writer takes any sink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/core/status.h"

// The zero bytes that bring `size` to a multiple of `alignment` (a power of two).
inline size_t padding_to(int64_t size, int32_t alignment) {
  return static_cast<size_t>(-static_cast<uint64_t>(size) & (static_cast<uint64_t>(alignment) - 1));
}

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Number of bytes in the member so far; values are aligned to it.
  virtual int64_t size() const = 0;
  // Appends count bytes; a negative status when they could not all be kept.
  virtual Status append(const void* data, size_t count) = 0;
  // Appends the zero bytes that bring the size to a multiple of `alignment`
  // (a power of two, at most 8), then count bytes: what a sink whose size
  // and append are each a call of its own can do in one.
  virtual Status append_aligned(const void* data, size_t count, int32_t alignment) {
    const size_t pad = padding_to(size(), alignment);
    if (pad == 0) return append(data, count);
    uint8_t joined[16] = {};
    if (count <= sizeof joined - pad) {
      if (count > 0) std::memcpy(joined + pad, data, count);
      return append(joined, pad + count);
    }
    const Status s = append(joined, pad);
    return s != 0 ? s : append(data, count);
  }
};
