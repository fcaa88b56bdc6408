// Values appended to a member opened for writing a block at a time: they are
// laid out here by the pack codes (big-endian, each at the next multiple of
// its size counted from the member's first byte, as xyswrit lays them out)
// and handed to the member in one item-store call per block, instead of one
// call, with its lock and handle lookup, per value. A writer of many small
// values (the rows of a stored table) starts one, appends, and flushes before
// it closes the member.
//
// What the member refuses (its limit, a failed write) is refused at a flush:
// the item store then spoils the member as for a failed xyswrit, so its close
// stores nothing, and this sink answers that failure from then on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/core/byte_sink.h"
#include "host/stores/itemstore.h"

class MemberBlockSink final : public ByteSink {
 public:
  static constexpr size_t kBlock = 64 * 1024;

  // Gathers for `member` from its current size on; answers what asking the
  // member its size answered (a handle that is not a member open for writing).
  Status start(IsHandle member);
  int64_t size() const override { return base_ + int64_t(used_); }
  Status append(const void* data, size_t count) override;
  // One value of 1, 2, 4 or 8 bytes in this machine's order, stored big-endian.
  Status value(const void* native, int32_t size);
  // An int32 count, then the count bytes ("*c").
  Status counted_bytes(const void* bytes, int32_t count);
  // Hands what is gathered to the member; the first failure stays.
  Status flush();
  Status status() const { return status_; }

 private:
  IsHandle member_ = 0;
  int64_t base_ = 0;  // the member's bytes when the gathered ones start
  // Makes room for `count` more bytes, handing the block over when it is full.
  Status room(size_t count);

  std::vector<uint8_t> bytes_;  // the block, kBlock bytes once started
  size_t used_ = 0;
  Status status_ = 0;
};
