// A short text attribute an adapter keeps in a room of its own (the device
// name): a text set is cut at the room's size, and while none is set a host
// option gives it. The HTML, markup and RTF adapters answer their accessor
// through capped_text_access.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"
#include "host/core/options.h"

// The room a text is kept in.
struct CappedText {
  char* bytes;      // the room
  int32_t room;     // its size in bytes
  int32_t* length;  // the bytes it holds; 0 while none is set
};

// Where an unset text comes from.
struct CappedOption {
  int32_t number;  // the host option
  bool keep;       // the option's value is kept as if it were set (else read at every ask)
  bool quiet;      // an option that cannot be read answers an empty text rather than its status
};

// The accessor: `set_attrs` keeps the text given (a value of another type
// sets none), any other selector answers the kept text or the option's.
inline Status capped_text_access(CappedText text, const CappedOption& option, int32_t selector,
                                 AttributeItem& it) {
  if (selector == sel::set_attrs) {
    const std::string_view v = it.type == ty::text ? it.text_view() : std::string_view{};
    *text.length = static_cast<int32_t>(std::min<size_t>(v.size(), static_cast<size_t>(text.room)));
    std::copy_n(v.data(), *text.length, text.bytes);
    it.status = 0;
    return 0;
  }
  int32_t length = *text.length;
  if (length == 0) {
    // The option is read into the room itself: the first bytes it holds are what is kept.
    const Status s = xyrcgef(option.number, text.bytes, text.room, &length);
    if (failed(s) && !option.quiet) return s;
    length = failed(s) ? 0 : std::clamp(length, 0, text.room);
    if (option.keep) *text.length = length;
  }
  it = item_text(it.id, std::string_view(text.bytes, static_cast<size_t>(length)));
  return 0;
}
