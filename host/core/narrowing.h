// Sizes written into int32 items and fields. A size is a size_t or int64 where
// it is made and an int32 where an item or a record field carries it; the one
// checked conversion answers a status naming what the size was for instead of
// wrapping into a negative or a short number.
//
//   int32_t n = 0;
//   if (Status s = narrow_size(text.size(), attr::raw_text_length, &n); failed(s)) return s;
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/core/assert.h"
#include "host/core/status.h"

namespace st {
// A size is too large for the int32 item or field that carries it.
inline constexpr Status size_too_large = make(0x801220F1u);
}  // namespace st

// The size in *out, or st::size_too_large with the size and the name of the
// item (its registry name, else its number) set as the message's substitutions.
Status narrow_size(uint64_t size, int16_t id, int32_t* out);
// The same for a field without an item id: `what` names it in the message.
Status narrow_size(uint64_t size, std::string_view what, int32_t* out);

// The size of something held in memory that an int32 count or length carries
// where the size is bounded by how it was made: an item vector, a name, a text
// that arrived through an int32-length item or was built from such texts. A
// size past int32 there is a broken invariant, not input; a size that outside
// input sets (a file, a data set, a user's text read whole) goes through
// narrow_size and answers a status.
[[nodiscard]] inline int32_t size32(size_t size) {
  YOL_ASSERT(size <= static_cast<size_t>(INT32_MAX));
  return static_cast<int32_t>(size);
}
