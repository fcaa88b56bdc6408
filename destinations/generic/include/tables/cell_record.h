// The record of a cell's start, handed down the relay. A cell's start passes
// from the document to the table, the row and the cell (and a family's table
// and cell), each putting a list of its own in front of the items it
// received. The first of them that gets the event builds one typed record of
// the items (ev::cell_start: one member per item of the event's row in
// document_events.def, the first of each id along the chain) in one walk,
// and every layer after it reads the members of that record instead of
// walking the chain again:
//
//   CellRecord local;
//   CellRecord& rec = CellRecord::received(local, count, items);
//   if (failed(rec.in.status)) return rec.in.status;
//   ... rec.in.span_rows.i32(1) ...
//   AttributeItem sent[] = {item_i32(attr::span_rows, rows), ..., CellRecord::carrier(), gen_continue(count, items)};
//   rec.hand_on(sent);                       // the layer's own items, then the record in the list
//   send(next, sel::cell_start, std::span(sent));
//
// A layer reads the record before it hands it on: the layers below put their
// own items over it. The items it points at keep their ids while the event
// is read (a layer answers out items and rewrites values in place, never an
// id).
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>

#include "destinations/generic/include/gendoc/event_in_place.h"
#include "destinations/generic/include/gendoc/gendoc_items.h"
#include "destinations/generic/include/tables/cell_outs.h"
#include "destinations/generic/include/tables/hand_on_plan.h"
#include "host/core/assert.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"

class CellRecord {
 public:
  // A record is made only by a read (read, read_in_place, received): a layer
  // handed a record by its sender never fills a local one, and every layer of
  // every cell declares one.
  CellRecord() {}
  union {
    ev::cell_start in;
  };

  // The record a list carries (its sender put it there for that very list),
  // else `local` built in one walk of the list's chain.
  static CellRecord& received(CellRecord& local, int32_t count, AttributeItem* items) {
    if (CellRecord* carried = of(count, items)) return *carried;
    local.read(count, items);
    return local;
  }
  // The record a list carries, or null.
  static CellRecord* of(int32_t count, const AttributeItem* items);

  // The item that carries the record: the one before a sent list's closing
  // continuation, filled by hand_on().
  static AttributeItem carrier() { return item_ptr(attr::item_reading, nullptr); }
  // A layer's list before it is sent: its own items (all but the carrier and
  // the closing continuation to the list it received) go in front of what the
  // record held, the first of an id winning, and the carrier names the record.
  // `outs` says that the list's first `outs` items are all its out items, so
  // that its receiver need not look for them; -1 leaves them to be looked for.
  void hand_on(std::span<AttributeItem> sent, int32_t outs = -1);
  // The same through the plan made for the list's items.
  void hand_on(std::span<AttributeItem> sent, const HandOnPlan& plan, int32_t outs = -1);

  // The out items of the list the layer received (count, items).
  CellOuts outs(int32_t count, AttributeItem* items) const {
    return {items, count, list_ == items && count_ == count ? leading_outs_ : -1};
  }

  // Whether every continuation of the chain ends its list and names another
  // list: then a reader that follows a continuation where it stands, rather
  // than ending the list there, finds the same first items.
  bool plain() const { return plain_; }

  // Builds the record as a text document's reader reads a list: a
  // continuation is followed where it stands (the items after it are read
  // too), and one that names no other list is passed over. For a reader
  // whose chain is not plain.
  void read_in_place(int32_t count, AttributeItem* items);

 private:
  void read(int32_t count, AttributeItem* items);
  // The end of a hand-on: the carrier names the record, which serves that list.
  void carry(std::span<AttributeItem> sent, int32_t outs);

  const AttributeItem* list_ = nullptr;  // the list whose carrier names the record
  int32_t count_ = 0;
  int32_t leading_outs_ = -1;  // that list's out items, first in it (-1: not said)
  bool plain_ = true;
};

static_assert(std::is_trivially_destructible_v<ev::cell_start> && std::is_trivially_copyable_v<ev::cell_start>,
              "a record's view is made in place and copied as bytes");

inline CellRecord* CellRecord::of(int32_t count, const AttributeItem* items) {
  if (!items || count < 2) return nullptr;
  const AttributeItem& carrier = items[count - 2];
  if (items[count - 1].id != kContinueList || carrier.id != attr::item_reading || carrier.type != ty::pointer)
    return nullptr;
  auto* r = static_cast<CellRecord*>(carrier.v.ptr);
  return r && r->list_ == items && r->count_ == count ? r : nullptr;
}

// As gen_walk_items walks: a continuation ends its list, at most
// kMaxContinuations hops; the first item of each id is kept.
inline void CellRecord::read(int32_t count, AttributeItem* items) {
  std::construct_at(&in);
  plain_ = true;
  bool typed = true;
  int32_t hops = 0;
  for (; items && count > 0; ++hops) {
    if (hops > kMaxContinuations) {
      plain_ = false;  // cut: a reader that walks otherwise may be cut elsewhere
      break;
    }
    AttributeItem* next = nullptr;
    int32_t next_count = 0;
    for (int32_t i = 0; i < count; ++i) {
      AttributeItem& it = items[i];
      if (it.id == kContinueList) {
        if (i + 1 != count || it.type != ty::list || it.p.items == items) plain_ = false;
        next = it.p.items;
        next_count = it.v.counted.len;
        break;
      }
      typed = ev::take_direct(in, it) && typed;
    }
    items = next;
    count = next_count;
  }
  in.status = ev::check_after_walk(in, typed);
}

inline void CellRecord::read_in_place(int32_t count, AttributeItem* items) {
  std::construct_at(&in, ev::read_in_place<ev::cell_start>(count, items));
  plain_ = false;
  list_ = nullptr;
}

// Whether the own items of a list about to be sent have their out items, and
// only those, first: `outs` of them.
inline bool leading_outs_are(std::span<const AttributeItem> sent, int32_t outs) {
  for (size_t k = 0; k + 2 < sent.size(); ++k)
    if (is_cell_out_item(sent[k]) != (static_cast<int32_t>(k) < outs)) return false;
  return outs <= size32(sent.size()) - 2;
}

inline void CellRecord::hand_on(std::span<AttributeItem> sent, int32_t outs) {
  YOL_ASSERT(sent.size() >= 2);
  for (size_t k = sent.size() - 2; k-- > 0;) {
    YOL_ASSERT(sent[k].id != kContinueList);
    ev::put_direct(in, sent[k]);
  }
  carry(sent, outs);
}

inline void CellRecord::hand_on(std::span<AttributeItem> sent, const HandOnPlan& plan, int32_t outs) {
  YOL_ASSERT(plan.fits(sent));
  if (!plan.usable_) return hand_on(sent, outs);
  // Last to first, as the full hand-on: the first of an id wins.
  for (int32_t k = plan.count_; k-- > 0;) {
    if (plan.offset_[k] == HandOnPlan::kNoMember) continue;
    AttributeItem* it = &sent[static_cast<size_t>(k)];
    std::memcpy(reinterpret_cast<char*>(&in) + plan.offset_[k], &it, sizeof it);
  }
  carry(sent, outs);
}

inline void CellRecord::carry(std::span<AttributeItem> sent, int32_t outs) {
  YOL_ASSERT(sent.size() >= 2 && sent.back().id == kContinueList && sent[sent.size() - 2].id == attr::item_reading);
  YOL_ASSERT(outs < 0 || leading_outs_are(sent, outs));
  leading_outs_ = outs;
  sent[sent.size() - 2].v.ptr = this;
  list_ = sent.data();
  count_ = size32(sent.size());
}
