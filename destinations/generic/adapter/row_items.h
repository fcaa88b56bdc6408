// The items of one table-view value, gathered in place. Every cell of every
// row builds such a list; a heap vector would grow it afresh for each row.
// The list keeps a reading of its items as they are put (see ItemReading),
// lent while a cell's start is sent so that the document need not walk them;
// the items themselves are sent as they were put.
#pragma once
#include <cstdint>
#include <span>

#include "destinations/generic/include/tables/chain_items.h"
#include "host/assert.h"
#include "host/attribute.h"

class RowItems {
 public:
  // The most one value takes is 32 (its own items, the extended texts, the
  // raw value's and the stacked-value marks); the rest is margin.
  static constexpr int32_t kRoom = 40;

  // Written out rather than defaulted: a row that value-initialises its list
  // would otherwise clear the whole room, where only the count must start at 0.
  RowItems() { reading_.begin(); }
  ~RowItems() { reading_.give_back(); }
  RowItems(const RowItems&) = delete;
  RowItems& operator=(const RowItems&) = delete;

  // The id is read from the item as built and written back over the copy, so
  // that note() reads a value the compiler knows: an item put with a constant
  // id then finds its place in the reading when the sender is compiled,
  // rather than by a lookup on every put.
  void push_back(const AttributeItem& item) {
    YOL_ASSERT(count_ < kRoom);
    const int16_t id = item.id;
    AttributeItem& put = items_[count_++];
    put = item;
    put.id = id;
    reading_.note(put);
  }
  void append(const AttributeItem* first, int32_t count) {
    for (int32_t i = 0; i < count; ++i) push_back(first[i]);
  }
  void clear() {
    count_ = 0;
    reading_.begin();
  }
  int32_t size() const { return count_; }
  std::span<AttributeItem> span() { return {items_, static_cast<size_t>(count_)}; }
  // The items, with their reading lent until the next clear().
  std::span<AttributeItem> lent_span() {
    reading_.seal(count_, items_);
    reading_.lend();
    return span();
  }

 private:
  AttributeItem items_[kRoom];
  int32_t count_ = 0;
  ItemReading reading_;
};
