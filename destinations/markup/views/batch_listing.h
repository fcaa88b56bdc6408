// A line-printer listing as verbatim events of the markup body: the lines
// go into a verbatim container that opens at the first written line and
// stays open across lines; a page break (a new page through the adapter)
// follows a closed container. Each line has a kind: 'k' marks that the
// lines after it keep their container, 'b' is nothing, 'f' and 't' close
// the container, 'h' is a heading line written only while the adapter keeps
// no procedure titles of its own, and any other kind is a data line, whose
// carriage control '1' is a form feed and 'O' and '-' put one and two empty
// lines before it.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/methods.h"

namespace batchcontainer {
constexpr int32_t closed = -1;  // closed by the listing
constexpr int32_t never = 0;    // never opened (or closed at the end)
constexpr int32_t open = 1;
}  // namespace batchcontainer

struct BatchListingState {
  int32_t container;     // batchcontainer::
  int32_t line_started;  // a line was written in the open container
  int32_t kind_k;        // a 'k' line came before
};

// One line of the listing; the first failure.
Status markup_batch_line(BatchListingState* state, Object* adapter, Object* document, char kind, char control,
                         std::string_view text);
// The end of the listing: an open container is closed; the state says
// "never opened" after it.
Status markup_batch_end(BatchListingState* state, Object* document);
