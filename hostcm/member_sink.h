// Writing a tagged stream straight into an item-store member: MemberSink is a
// ByteSink over a member opened for writing (its size is what was written so
// far, so values align from the member's first byte), and MemberWriter a
// TaggedWriter over one. The writers that are handed a member handle append
// their records through it; a refused append spoils the member, so that its
// close stores nothing of it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/byte_sink.h"
#include "host/stores/itemstore.h"
#include "hostcm/tagged_writer.h"

class MemberSink : public ByteSink {
 public:
  explicit MemberSink(IsHandle member) : member_(member) {}

  // 0 for a handle that is not a member open for writing; its appends fail.
  int64_t size() const override;
  Status append(const void* data, size_t count) override;
  // The padding and the bytes in one call of the store.
  Status append_aligned(const void* data, size_t count, int32_t alignment) override;

 private:
  IsHandle member_;
};

// The sink is a base so that it is made before the writer that holds it.
class MemberWriter : private MemberSink, public TaggedWriter {
 public:
  explicit MemberWriter(IsHandle member) : MemberSink(member), TaggedWriter(static_cast<MemberSink&>(*this)) {}
  // A copy's writer would still append through this one's sink.
  MemberWriter(const MemberWriter&) = delete;
  MemberWriter& operator=(const MemberWriter&) = delete;
};
