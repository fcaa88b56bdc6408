// A ByteSink over a std::vector that someone else owns: the item store's
// pending member, or MemorySink's own bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/byte_sink.h"

class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
  // Out of memory answers st::out_of_memory and keeps nothing of the append;
  // no data with a count answers st::stream_not_written.
  Status append(const void* data, size_t count) override;

 private:
  std::vector<uint8_t>& bytes_;
};
