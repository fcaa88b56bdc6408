// MeasItems: the items of one event the measured document fires.
#pragma once
#include <cstddef>
#include <span>
#include <vector>

#include "host/core/attribute.h"

// The items of one event on their way to the document: on the stack for
// the few an event has (several events a cell), in a vector beyond.
class MeasItems {
 public:
  explicit MeasItems(size_t capacity) {
    if (capacity > kLocal) spill_.resize(capacity);
  }
  void push(const AttributeItem& item) { data()[size_++] = item; }
  void append(std::span<const AttributeItem> more) {
    for (const AttributeItem& item : more) push(item);
  }
  std::span<AttributeItem> span() { return {data(), size_}; }

 private:
  static constexpr size_t kLocal = 8;
  AttributeItem* data() { return spill_.empty() ? local_ : spill_.data(); }
  AttributeItem local_[kLocal] = {};
  std::vector<AttributeItem> spill_;
  size_t size_ = 0;
};
