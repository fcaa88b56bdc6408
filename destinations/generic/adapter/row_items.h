// The items of one table-view value, gathered in place. Every cell of every
// row builds such a list; a heap vector would grow it afresh for each row.
#pragma once
#include <cstdint>
#include <span>

#include "host/core/assert.h"
#include "host/core/attribute.h"

class RowItems {
 public:
  // The most one value takes is 32 (its own items, the extended texts, the
  // raw value's and the stacked-value marks); the rest is margin.
  static constexpr int32_t kRoom = 40;

  // Written out rather than defaulted: a row that value-initialises its list
  // would otherwise clear the whole room, where only the count must start at 0.
  RowItems() {}
  RowItems(const RowItems&) = delete;
  RowItems& operator=(const RowItems&) = delete;

  void push_back(const AttributeItem& item) {
    YOL_ASSERT(count_ < kRoom);
    items_[count_++] = item;
  }
  void append(const AttributeItem* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) push_back(first[i]);
  }
  void clear() { count_ = 0; }
  int32_t size() const { return count_; }
  std::span<AttributeItem> span() { return {items_, static_cast<size_t>(count_)}; }

 private:
  AttributeItem items_[kRoom];
  int32_t count_ = 0;
};
