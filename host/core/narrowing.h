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
