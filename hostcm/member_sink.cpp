/*
 * Passes size queries and appends on to the item store through the member handle, keeping no count
 * or buffer of its own.
 */
#include "hostcm/member_sink.h"

int64_t MemberSink::size() const {
  int64_t count = 0;
  return failed(itemstore_written(member_, &count)) ? 0 : count;
}

Status MemberSink::append(const void* data, size_t count) { return itemstore_append(member_, data, count); }

Status MemberSink::append_aligned(const void* data, size_t count, int32_t alignment) {
  return itemstore_append_aligned(member_, data, count, alignment);
}
