// A large stored table's "_buffers_" read a block at a time: the bytes of many
// rows are copied from the member at once and decoded from memory by a
// tagged cursor, instead of one item-store call per value. Bytes not yet
// decoded move to the block's front when it is refilled; the block always
// starts at a multiple of 8 bytes of the member, so that the cursor aligns
// each value as the member does.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/status.h"
#include "host/stores/itemstore.h"
#include "hostcm/tagged_cursor.h"

class BlockReader {
 public:
  // Reads `member` from byte `at` (a multiple of 8) on.
  void start(IsHandle member, int64_t at);
  // Makes at least `need` bytes readable through cursor(), or all the member
  // has left when that is fewer.
  Status ensure(size_t need);
  TaggedCursor& cursor() { return cursor_; }

 private:
  IsHandle member_ = 0;
  int64_t base_ = 0;  // the member's byte at bytes_[0]
  std::vector<uint8_t> bytes_;
  size_t filled_ = 0;
  bool ended_ = false;  // the member's last byte is in the block
  TaggedCursor cursor_;
};
