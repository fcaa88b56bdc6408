// A relay layer's plan for handing a cell's record on: see CellRecord
// (destinations/generic/include/tables/cell_record.h).
#pragma once
#include <algorithm>
#include <cstdint>
#include <span>

#include "destinations/generic/include/gendoc/event_views.h"
#include "host/core/assert.h"
#include "host/core/attribute.h"
#include "host/core/narrowing.h"

class CellRecord;

// The members a layer's own items fill, found once: for a list whose own
// items have the same ids and types at every cell (a layer's array of fixed
// items). A layer keeps one as a static beside its list and hands the record
// on through it; each item then costs one store instead of a look-up of its
// member and a test of its type.
class HandOnPlan {
 public:
  explicit HandOnPlan(std::span<const AttributeItem> sent);
  // Whether it was made for the ids and types of this list.
  bool fits(std::span<const AttributeItem> sent) const;

 private:
  friend class CellRecord;
  static constexpr int32_t kMost = 16;
  static constexpr uint16_t kNoMember = 0xFFFF;
  uint16_t offset_[kMost];  // an own item's member in the record's view, or kNoMember
  int32_t heads_[kMost];    // the item heads it was made for
  int32_t count_ = 0;       // own items
  bool usable_ = true;      // false: too many items, or one of a type its member does not take
};

inline HandOnPlan::HandOnPlan(std::span<const AttributeItem> sent) {
  YOL_ASSERT(sent.size() >= 2);
  count_ = size32(sent.size()) - 2;
  usable_ = count_ <= kMost;
  using Direct = ev::DirectSlots<ev::cell_start>;
  for (int32_t k = 0; k < std::min(count_, kMost); ++k) {
    const AttributeItem& it = sent[static_cast<size_t>(k)];
    heads_[k] = item_head(it.id, it.type);
    const ev::Slot* slot = Direct::find(it.id);
    offset_[k] = slot ? slot->offset : kNoMember;
    if (slot && !slot->takes(it.type)) usable_ = false;  // the full hand-on answers the fault
  }
}

inline bool HandOnPlan::fits(std::span<const AttributeItem> sent) const {
  if (size32(sent.size()) - 2 != count_) return false;
  for (int32_t k = 0; k < std::min(count_, kMost); ++k) {
    const AttributeItem& it = sent[static_cast<size_t>(k)];
    if (item_head(it.id, it.type) != heads_[k]) return false;
  }
  return true;
}
