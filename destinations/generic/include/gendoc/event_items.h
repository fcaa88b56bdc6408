// The items of an event or a request read by id where no typed view serves
// (document_events.def has no row for it, or an item comes repeated or by
// its place): like `Items`, but a reader follows the continuation lists a
// sender chains its own items to (the document and the table chain the
// caller's style, spans and text behind theirs). Walking with begin/end stays
// on the first array, where the out items of a call are. A document event
// with a row is read through its view (event_views.h), not through this.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "host/core/assert.h"
#include "host/core/ids.h"
#include "host/classes/methods.h"

// The first item of each id along a chain, found in one walk. An event that
// reads many ids of a long chain (a cell's items carry the row's, the table's
// and the document's caller's behind them) pays one walk instead of one for
// every id it reads, most of them absent.
class ChainIndex {
 public:
  // Walks the chain as gen_walk_items does, keeping the first item of each id;
  // false when it holds more ids than the index takes (then it is not used).
  bool build(int32_t count, AttributeItem* items);
  AttributeItem* find(int16_t id) const;

 private:
  static constexpr uint32_t kBits = 6;
  static constexpr uint32_t kSlots = 1u << kBits;
  static constexpr uint32_t kMostIds = kSlots / 4 * 3;
  static uint32_t home(int16_t id) { return (static_cast<uint16_t>(id) * 2654435769u) >> (32 - kBits); }
  std::array<AttributeItem*, kSlots> slots_;  // filled by build()
};

inline bool ChainIndex::build(int32_t count, AttributeItem* items) {
  slots_.fill(nullptr);
  uint32_t ids = 0;
  bool fits = true;
  gen_walk_items(count, items, [&](AttributeItem& it) {
    for (uint32_t h = home(it.id);; h = (h + 1) & (kSlots - 1)) {
      if (!slots_[h]) {
        slots_[h] = &it;
        fits = ++ids < kMostIds;
        break;
      }
      if (slots_[h]->id == it.id) break;  // the first of the id stays
    }
    return !fits;
  });
  return fits;
}

inline AttributeItem* ChainIndex::find(int16_t id) const {
  for (uint32_t h = home(id);; h = (h + 1) & (kSlots - 1))
    if (!slots_[h] || slots_[h]->id == id) return slots_[h];
}

// The typed reads of the table classes' item readers, over the first item of
// an id that the reader's own find() answers.
template <class Reader>
class ChainReads {
 public:
  bool has(int16_t id) const { return item(id) != nullptr; }
  int32_t i32(int16_t id, int32_t fallback = 0) const {
    const AttributeItem* it = item(id);
    return it ? item_int(*it) : fallback;
  }
  int64_t i64(int16_t id, int64_t fallback = 0) const {
    const AttributeItem* it = item(id);
    if (!it) return fallback;
    return it->type == ty::i64 ? it->v.i64 : item_int(*it);
  }
  bool flag(int16_t id, bool fallback = false) const {
    const AttributeItem* it = item(id);
    return it ? item_int(*it) != 0 : fallback;
  }
  std::string_view text(int16_t id, std::string_view fallback = {}) const {
    const AttributeItem* it = item(id);
    return it && it->type == ty::text ? it->text_view() : fallback;
  }
  Object* obj(int16_t id) const {
    const AttributeItem* it = item(id);
    return it && it->type == ty::object ? it->v.obj : nullptr;
  }
  void* ptr(int16_t id) const {
    const AttributeItem* it = item(id);
    return it ? it->v.ptr : nullptr;
  }

 private:
  const AttributeItem* item(int16_t id) const { return static_cast<const Reader*>(this)->find(id); }
};

class EventItems : public Items, public ChainReads<EventItems> {
 public:
  using Items::Items;
  // A copy reads the same items and builds its own index when it needs one.
  EventItems(const EventItems& other) : Items(other) {}
  EventItems& operator=(const EventItems&) = delete;

  // A short array that chains to nothing is read straight: its walk costs
  // less than filling the index. On a longer chain the first read walks it,
  // a second builds the index and every read after it looks there.
  AttributeItem* find(int16_t id) const {
    watch_item_read(id);
    if (state_ == kFlat) return flat_find(id);
    if (state_ == kFirst) {
      state_ = short_and_flat() ? kFlat : kSecond;
      if (state_ == kFlat) return flat_find(id);
      return gen_find_item(size(), begin(), id);
    }
    return chain_find(id);
  }
  using ChainReads<EventItems>::has;
  using ChainReads<EventItems>::i32;
  using ChainReads<EventItems>::i64;
  using ChainReads<EventItems>::flag;
  using ChainReads<EventItems>::text;
  using ChainReads<EventItems>::obj;
  using ChainReads<EventItems>::ptr;

 private:
  static constexpr int32_t kFirst = 0, kSecond = 1, kIndexed = 2, kUnindexed = 3, kFlat = 4;
  static constexpr int32_t kShortArray = 8;
  bool short_and_flat() const {
    if (size() > kShortArray) return false;
    for (const AttributeItem& it : *this)
      if (it.id == kContinueList) return false;
    return true;
  }
  // Long chains: the second read builds the index, later reads look there.
  [[gnu::noinline]] AttributeItem* chain_find(int16_t id) const {
    if (state_ == kSecond) state_ = index_.build(size(), begin()) ? kIndexed : kUnindexed;
    return state_ == kIndexed ? index_.find(id) : gen_find_item(size(), begin(), id);
  }
  AttributeItem* flat_find(int16_t id) const {
    for (AttributeItem& it : *this)
      if (it.id == id) return &it;
    return nullptr;
  }
  mutable int32_t state_ = kFirst;
  mutable ChainIndex index_;
};
