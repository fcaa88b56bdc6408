#include "destinations/document/helper/block_reader.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr size_t kBlock = 64 * 1024;
constexpr int64_t kAlign = 8;  // the largest value's alignment
}  // namespace

void BlockReader::start(IsHandle member, int64_t at) {
  member_ = member;
  base_ = at;
  filled_ = 0;
  ended_ = false;
  cursor_ = TaggedCursor(bytes_.data(), 0);
}

Status BlockReader::ensure(size_t need) {
  const int64_t consumed = cursor_.offset();
  const size_t left = filled_ > size_t(consumed) ? filled_ - size_t(consumed) : 0;
  if (left >= need || ended_) return 0;
  // The bytes from the 8-byte boundary at or before the cursor are kept (a
  // cursor that a failed read took past the block keeps failing).
  const size_t keep_from = std::min(size_t(consumed), filled_) / size_t(kAlign) * size_t(kAlign);
  const size_t kept = filled_ > keep_from ? filled_ - keep_from : 0;
  if (kept > 0 && keep_from > 0) std::memmove(bytes_.data(), bytes_.data() + keep_from, kept);
  base_ += int64_t(keep_from);
  filled_ = kept;
  const size_t room = std::max(kBlock, need + size_t(kAlign));
  if (bytes_.size() < room) bytes_.resize(room);
  size_t got = 0;
  Status s = itemstore_read_bytes(member_, base_ + int64_t(filled_), bytes_.data() + filled_, room - filled_, &got);
  if (failed(s)) return s;
  filled_ += got;
  ended_ = filled_ < room;
  cursor_ = TaggedCursor(bytes_.data(), int64_t(filled_));
  return cursor_.skip_bytes(consumed - int64_t(keep_from));
}
