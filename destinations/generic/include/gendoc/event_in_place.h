// An event's items read as the text documents read every list: a
// continuation is followed where it stands, not only at the end of its list.
// For the events whose handlers read that way (a text document's open, the
// HTML cell); event_views.h's ev::read follows a continuation only where it
// ends its list.
//
//   const auto in = ev::read_in_place<ev::open>(count, items);
//   if (failed(in.status)) return in.status;
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/event_views.h"

namespace ev {
// Takes the named items of a list as a text document's reader finds them: a
// continuation is followed where it stands (the items after it are read
// too), one that names no list or its own is passed over, and the chain is
// cut at kMaxContinuations. A continuation that ends its list is walked on in
// the loop rather than by a call of its own.
template <class E>
void take_in_place(E& v, int32_t count, AttributeItem* items, int32_t depth = 0) {
  for (; items; ++depth) {
    AttributeItem* next = nullptr;
    int32_t next_count = 0;
    AttributeItem* const end = items + (count > 0 ? count : 0);
    for (AttributeItem* at = items; at != end; ++at) {
      AttributeItem& it = *at;
      if (it.id != kContinueList) {
        take_named(v, it);
        continue;
      }
      if (it.type != ty::list || it.p.items == items || depth >= kMaxContinuations) continue;
      if (at + 1 == end) {
        next = it.p.items;
        next_count = it.v.counted.len;
      } else {
        take_in_place(v, it.v.counted.len, it.p.items, depth + 1);
      }
    }
    items = next;
    count = next_count;
  }
}

// An event's named items read as a text document's reader reads them
// (take_in_place); its status as read() gives it.
template <class E>
E read_in_place(int32_t count, AttributeItem* items) {
  E v;
  take_in_place(v, count, items);
  v.status = check(v);
  return v;
}
}  // namespace ev
