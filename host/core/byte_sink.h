// Where the pack codec (host/stores/pack.h) puts its bytes: an append-only member
// whose current size is the position of the next byte, so that values are
// aligned from the member's first byte. VectorSink appends to a std::vector;
// a tagged stream's writer takes any sink.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Number of bytes in the member so far; values are aligned to it.
  virtual int64_t size() const = 0;
  // Appends count bytes; a negative status when they could not all be kept.
  virtual Status append(const void* data, size_t count) = 0;
};
