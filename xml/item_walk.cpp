/*
 * Walks an item list through its continuations and turns single items into plain values. The walk
 * hands out references, so a callback can change the caller's items. The readers test an item's
 * type before they touch its value.
 */
#include "xml/item_walk.h"

#include <array>
#include <cmath>
#include <limits>

#include "host/classes/methods.h"

void walk_items(int32_t count, AttributeItem* items, const std::function<void(AttributeItem&)>& each) {
  std::array<const AttributeItem*, kMaxContinuations + 1> walked{};
  int32_t lists = 0;
  walked[lists++] = items;
  for (int32_t i = 0; items && i < count; ++i) {
    AttributeItem& it = items[i];
    if (it.id != kContinueList) {
      each(it);
      continue;
    }
    // A continuation replaces the list being walked.
    AttributeItem* next = it.type == ty::list ? it.p.items : nullptr;
    if (!next || lists > kMaxContinuations) return;
    for (int32_t w = 0; w < lists; ++w)
      if (walked[w] == next) return;
    // The test above lets at most 16 continuations through, so this store stays inside the array's
    // 17 places.
    walked[lists++] = next;
    items = next;
    count = it.v.counted.len;
    // The loop's ++i makes this 0, the new list's first item.
    i = -1;
  }
}

int32_t item_as_i32(const AttributeItem& item) {
  if (item.type != ty::dbl) return item_int(item);
  const double v = item.v.d;
  if (std::isnan(v) || v >= 2147483648.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483649.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(std::trunc(v));
}

std::string_view item_as_text(const AttributeItem& item) {
  return item.type == ty::text ? item.text_view() : std::string_view();
}

char item_first_char(const AttributeItem& item) {
  const std::string_view t = item_as_text(item);
  return t.empty() ? '\0' : t.front();
}
