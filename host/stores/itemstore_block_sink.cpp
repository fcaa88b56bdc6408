/*
 * Gathers bytes in a 64 KiB block and passes them to an open member one block at a time. start
 * must come first; append and value then ask room for space, which flushes a block that cannot
 * take the next piece. base_ plus used_ is the member's size so far, and padding is computed from
 * it, so alignment carries across blocks. The first failed status is kept and stops later writes
 * until start runs again.
 */
#include "host/stores/itemstore_block_sink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "host/core/big_endian.h"
#include "host/stores/pack.h"

namespace {
// The member's own check of its limit comes at the flush: nothing is refused here.
constexpr int64_t kNoLimit = INT64_MAX;

template <class Unsigned>
void put_big(const void* native, uint8_t* out) {
  // Copied through a local, since neither pointer need be aligned for Unsigned.
  Unsigned v;
  std::memcpy(&v, native, sizeof v);
  v = be::to_big(v);
  std::memcpy(out, &v, sizeof v);
}

void to_big_endian(const void* native, int32_t size, uint8_t* out) {
  switch (size) {
    case 2: return put_big<uint16_t>(native, out);
    case 4: return put_big<uint32_t>(native, out);
    case 8: return put_big<uint64_t>(native, out);
    // Only size 1 gets here, as value refuses other sizes; a single byte has no order.
    default: std::memcpy(out, native, 1);
  }
}
}  // namespace

Status MemberBlockSink::start(IsHandle member) {
  member_ = member;
  used_ = 0;
  base_ = 0;
  status_ = itemstore_written(member, &base_);
  if (failed(status_)) return status_;
  try {
    bytes_.resize(kBlock);
  } catch (const std::bad_alloc&) {
    status_ = st::out_of_memory;
  }
  return status_;
}

Status MemberBlockSink::room(size_t count) {
  if (failed(status_)) return status_;
  if (bytes_.size() != kBlock) return status_ = is_st::bad_handle;  // never started
  // A piece that exactly fills the block still fits; the flush waits for the next one.
  return used_ + count > kBlock ? flush() : Status{0};
}

Status MemberBlockSink::append(const void* data, size_t count) {
  if (!data && count > 0) return status_ = is_st::bad_request;
  const auto* p = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (Status s = room(std::min(count, kBlock)); failed(s)) return s;
    const size_t n = std::min(count, kBlock - used_);
    std::memcpy(bytes_.data() + used_, p, n);
    used_ += n;
    p += n;
    count -= n;
  }
  return status_;
}

// The value goes straight into the block, after its padding (zero bytes up to
// the next multiple of its size), as pack::append_value lays it out.
Status MemberBlockSink::value(const void* native, int32_t size) {
  if (!native || (size != 1 && size != 2 && size != 4 && size != 8)) return is_st::bad_request;
  // Works because size is a power of two: at byte 13 an 8-byte value gets -13 & 7 = 3 zero bytes
  // and starts at 16.
  const size_t pad = size_t(-this->size()) & size_t(size - 1);
  if (Status s = room(pad + size_t(size)); failed(s)) return s;
  uint8_t* at = bytes_.data() + used_;
  std::memset(at, 0, pad);
  to_big_endian(native, size, at + pad);
  used_ += pad + size_t(size);
  return 0;
}

Status MemberBlockSink::counted_bytes(const void* bytes, int32_t count) {
  return pack::append_array(*this, kNoLimit, 'c', true, bytes, count);
}

Status MemberBlockSink::flush() {
  if (failed(status_) || used_ == 0) return status_;
  status_ = itemstore_append(member_, bytes_.data(), used_);
  if (!failed(status_)) base_ += int64_t(used_);
  // Emptied on failure too: those bytes are dropped, and base_ stays where it was.
  used_ = 0;
  return status_;
}
