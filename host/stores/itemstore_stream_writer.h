// Where xyswrit puts a member's bytes: the first chunk is kept for the member's
// row, written at the close; every further chunk goes to the member's stream
// as soon as it is full, inside the writing handle's transaction, so that a
// member of any length is written in bounded memory. Internal to the item store.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "host/core/byte_sink.h"

class StoreDb;

class StreamWriter final : public ByteSink {
 public:
  void start(StoreDb* db) { db_ = db; }
  int64_t size() const override { return written_; }
  Status append(const void* data, size_t count) override;
  // Writes the last chunk; afterwards take_head() and stream() are what the close stores.
  Status finish();
  // Deletes the chunks written (a write that failed, or was abandoned).
  Status discard();
  // The first chunk (all the bytes of a member no longer), handed over.
  std::vector<uint8_t> take_head() { return std::move(head_); }
  int64_t stream() const { return stream_; }

 private:
  Status flush();

  StoreDb* db_ = nullptr;
  std::vector<uint8_t> head_;
  std::vector<uint8_t> tail_;  // the chunk being filled
  int64_t written_ = 0;
  int64_t stream_ = 0;         // 0 until the first chunk beyond the head
  int64_t chunks_ = 0;         // chunks written to the stream
};
