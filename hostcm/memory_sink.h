// A ByteSink that keeps the member's bytes in memory: for members built
// before they are stored whole, and for tests.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/byte_sink.h"

class MemorySink final : public ByteSink {
 public:
  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  // Out of memory answers st::out_of_memory and keeps nothing of the append.
  Status append(const void* data, size_t count) override;

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  const uint8_t* data() const { return bytes_.data(); }
  void reserve(size_t count) { bytes_.reserve(count); }
  void clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};
