// Reading the AttributeItems of a generic-document call: continuation items
// (id 174) are followed to a bounded depth, positional items read by position,
// and texts kept inline in an object's data, and the status frame that every
// document event shares.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "host/core/attribute.h"
#include "host/classes/methods.h"
#include "host/core/status.h"

// Continuation chains longer than this are cut off: no list read loops forever.
constexpr int32_t kMaxContinuations = 64;
// Room for a name kept inside an object (style element names, packages).
constexpr int32_t kNameRoom = 256;

// A 64-bit sieve of ids by their low six bits: an item whose bit is clear is
// none of the ids, so a walk looking for a few ids passes most items with one
// test instead of a compare per id.
constexpr uint64_t gen_id_sieve(std::initializer_list<int16_t> ids) {
  uint64_t sieve = 0;
  for (int16_t id : ids) sieve |= uint64_t{1} << (static_cast<uint16_t>(id) & 63);
  return sieve;
}
constexpr bool gen_sieve_may_hold(uint64_t sieve, int16_t id) {
  return (sieve >> (static_cast<uint16_t>(id) & 63) & 1) != 0;
}

// Calls stop(item) for each item in order until it answers true, and answers
// that item (null when none did); on a continuation item the walk goes on in
// the array it names, and the rest of the current array is not read. A walk
// looking for a few ids may pass their sieve: stop is not called for items
// outside it.
template <bool kSieved, class F>
AttributeItem* gen_walk_chain(int32_t count, AttributeItem* items, F stop, uint64_t sieve) {
  sieve |= gen_id_sieve({kContinueList});
  for (int32_t hops = 0; items && count > 0 && hops <= kMaxContinuations; ++hops) {
    AttributeItem* next = nullptr;
    int32_t next_count = 0;
    for (int32_t i = 0; i < count; ++i) {
      if constexpr (kSieved)
        if (!gen_sieve_may_hold(sieve, items[i].id)) continue;
      if (items[i].id == kContinueList) {
        next = items[i].p.items;
        next_count = items[i].v.counted.len;
        break;
      }
      if (stop(items[i])) return &items[i];
    }
    items = next;
    count = next_count;
  }
  return nullptr;
}

template <class F>
AttributeItem* gen_walk_items(int32_t count, AttributeItem* items, F stop) {
  return gen_walk_chain<false>(count, items, stop, 0);
}
template <class F>
AttributeItem* gen_walk_items(int32_t count, AttributeItem* items, F stop, uint64_t sieve) {
  return gen_walk_chain<true>(count, items, stop, sieve);
}

// Calls fn(item) for each item in order, continuations followed (with a
// sieve: each item in it).
template <class F>
void gen_each_item(int32_t count, AttributeItem* items, F fn) {
  gen_walk_items(count, items, [&](AttributeItem& it) {
    fn(it);
    return false;
  });
}
template <class F>
void gen_each_item(int32_t count, AttributeItem* items, F fn, uint64_t sieve) {
  gen_walk_items(
      count, items,
      [&](AttributeItem& it) {
        fn(it);
        return false;
      },
      sieve);
}

// The first item of an id (continuations followed), or null. Inline: every
// table cell reads a dozen ids from lists of twenty items or more.
inline AttributeItem* gen_find_item(int32_t count, AttributeItem* items, int16_t id) {
  watch_item_read(id);
  return gen_walk_items(count, items, [id](const AttributeItem& it) { return it.id == id; }, gen_id_sieve({id}));
}
// The first item of an id after position 0 (item 0 is a result slot).
AttributeItem* gen_find_named(int32_t count, AttributeItem* items, int16_t id);
// An item's value as an int32 (byte, int16, int32, int64 or a flag); 0 without one.
inline int32_t gen_item_int(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i32: return it.v.i32;
    case ty::i64: return static_cast<int32_t>(it.v.i64);
    case ty::flag: return it.p.flag;
    default: return 0;
  }
}
// The int32 value of the first item of an id, or `absent` when there is none.
inline int32_t gen_int_of(int32_t count, AttributeItem* items, int16_t id, int32_t absent = 0) {
  const AttributeItem* it = gen_find_item(count, items, id);
  return it ? gen_item_int(*it) : absent;
}
// The object of the first object item of an id, or null.
Object* gen_object_of(int32_t count, AttributeItem* items, int16_t id);
// A continuation item that points at the caller's list.
inline AttributeItem gen_continue(int32_t count, AttributeItem* items) {
  return item_list(kContinueList, items, static_cast<uint16_t>(std::clamp(count, 0, 0xFFFF)));
}
// An out item of a slot array: receives a record of 115 slots.
inline AttributeItem gen_record_item(int16_t id, AttributeItem* record) { return item_list(id, record, 115); }

// A text kept inside an object's data, as inline text attributes keep it:
// its length, then its bytes.
template <int N>
struct InlineText {
  uint16_t length;
  char bytes[N];

  std::string_view view() const { return {bytes, std::min<size_t>(length, N)}; }
  void set(std::string_view s) {
    length = static_cast<uint16_t>(std::min<size_t>(s.size(), N));
    if (length) std::memcpy(bytes, s.data(), length);
  }
};

// The status frame of the document's events: a failure sets the failed flag,
// is logged once (unless it is "failed and reported" or 0x80008020) and
// becomes 0x8012213F; a success whose low 22 bits are 0x8005 becomes 0.
Status gen_frame(int32_t* failed_flag, Status s);
