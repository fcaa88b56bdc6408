// Tagged streams: how every object that outlives a run is kept in one member
// of an item store. A stream is a flat run of big-endian values, each aligned
// to its size from the member's first byte: 16-bit tags, each followed by a
// payload that the tag's owner defines. Streams carry no payload lengths, so a
// reader must know every tag it can meet. The writer is TaggedWriter, the
// reader TaggedCursor; this header adds the tags and the reading loop that all
// owners share.
#pragma once
#include <cstdint>

#include "host/core/ids.h"
#include "host/core/status.h"
#include "hostcm/tagged_cursor.h"
#include "hostcm/tagged_writer.h"

// tag::version (payload one int64, written first with the value 1 and skipped
// by readers) opens an object's tags; tag::end (no payload) ends them (a nested
// object ends with its own).
namespace tagged {
inline constexpr int64_t kVersion = 1;
// Objects nested deeper than this make a stream unreadable: a damaged member
// must not exhaust the stack.
inline constexpr int32_t kMaxDepth = 256;
}  // namespace tagged

// Reads one object's tags up to and including its end tag. `on_tag(int16_t)`
// reads the payload of each tag its owner knows and answers 0, or a failure
// (st::stream_unreadable for a tag it does not know); the version tag is
// skipped here. Answers 0 at the end tag, else the first failure (a short read
// when the member ends first; st::stream_unreadable for objects nested deeper
// than tagged::kMaxDepth). Every turn takes at least the tag's two bytes,
// so the loop ends.
template <class OnTag>
Status read_tagged_object(TaggedCursor& cursor, OnTag&& on_tag) {
  if (!cursor.enter_object(tagged::kMaxDepth)) return st::stream_unreadable;
  Status s;
  for (;;) {
    int16_t tag;
    s = cursor.read_i16(&tag);
    if (s != 0 || tag == tag::end) break;
    if (tag == tag::version) {
      int64_t version;
      s = cursor.read_i64(&version);
    } else {
      s = on_tag(tag);
    }
    if (s != 0) break;
  }
  cursor.leave_object();
  return s;
}

// What a method that read a stream answers: success stays as it is; the
// unreadable status is passed on as it is (a nested reader has already
// reported it); any other failure is written to the error log once and becomes
// st::stream_unreadable.
Status tagged_read_result(Status status);
