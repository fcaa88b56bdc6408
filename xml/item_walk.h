// Reading the items a data step sends: numbers come as doubles (an integer
// item is read as its value), texts as counted texts. A list may continue in
// another (item 174): the walk follows it, at most kMaxContinuations times and
// never into a list it has walked already.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "host/core/attribute.h"

inline constexpr int32_t kMaxContinuations = 16;

// Calls `each` for every item in order, following continuations; the
// continuation items themselves are not given.
void walk_items(int32_t count, AttributeItem* items, const std::function<void(AttributeItem&)>& each);

// A number item as a 32-bit integer: truncated toward zero; a missing value
// or one above the range gives 2147483647, one below it -2147483648.
int32_t item_as_i32(const AttributeItem& item);
// The text of a text item (empty for any other).
std::string_view item_as_text(const AttributeItem& item);
// The first character of a text item (0 when it has none).
char item_first_char(const AttributeItem& item);
// A byte item.
inline AttributeItem item_byte(int16_t id, char c) {
  AttributeItem it = item_of(id, ty::byte);
  it.v.b = static_cast<int8_t>(c);
  return it;
}
