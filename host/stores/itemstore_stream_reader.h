// Where xysread takes a member's bytes from: its row's bytes, then the chunks
// of its stream, one held at a time, so that a member of any length is read in
// bounded memory. Internal to the item store.
#pragma once
#include <cstdint>
#include <vector>

#include "host/stores/pack.h"

class StoreDb;

class StreamReader final : public pack::ByteSource {
 public:
  // The member's row bytes and its length; stream 0 when the row holds them all.
  void start(StoreDb* db, int64_t item, int64_t stream, std::vector<uint8_t> head, int64_t size);
  int64_t size() const override { return size_; }
  Status copy(int64_t at, size_t count, uint8_t* out) override;
  // Reads every chunk into the held bytes (a whole read).
  Status load_all();
  const std::vector<uint8_t>& head() const { return head_; }

 private:
  // Makes chunk seq the one held, checking its length.
  Status hold(int64_t seq);

  StoreDb* db_ = nullptr;
  int64_t item_ = 0;
  int64_t stream_ = 0;
  int64_t size_ = 0;
  std::vector<uint8_t> head_;
  std::vector<uint8_t> chunk_;
  int64_t held_ = 0;  // the chunk in chunk_, 0 for none
};
