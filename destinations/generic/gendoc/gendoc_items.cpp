// Item readers and the status frame of the generic document classes.
#include "destinations/generic/gendoc/gendoc_items.h"

#include "host/log.h"

namespace {
constexpr Status kPassedOn = st::make(0x80008020u);  // passed on without logging
constexpr uint32_t kLow22 = 0x3FFFFFu;
constexpr uint32_t kQuietSuccess = 0x8005u;
}  // namespace

// The walk of gen_each_item, stopping at the first match: every table cell
// reads a dozen ids from lists of twenty items or more.
AttributeItem* gen_find_item(int32_t count, AttributeItem* items, int16_t id) {
  for (int32_t hops = 0; items && count > 0 && hops <= kMaxContinuations; ++hops) {
    AttributeItem* next = nullptr;
    int32_t next_count = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (items[i].id == kContinueList) {
        next = items[i].p.items;
        next_count = items[i].v.counted.len;
        break;
      }
      if (items[i].id == id) return &items[i];
    }
    items = next;
    count = next_count;
  }
  return nullptr;
}

AttributeItem* gen_find_named(int32_t count, AttributeItem* items, int16_t id) {
  if (count < 2 || !items) return nullptr;
  if (items[0].id == kContinueList) return gen_find_item(count, items, id);
  return gen_find_item(count - 1, items + 1, id);
}

int32_t gen_item_int(const AttributeItem& it) {
  switch (it.type) {
    case ty::byte: return it.v.b;
    case ty::i16: return it.v.i16;
    case ty::i32: return it.v.i32;
    case ty::i64: return static_cast<int32_t>(it.v.i64);
    case ty::flag: return it.p.flag;
    default: return 0;
  }
}

int32_t gen_int_of(int32_t count, AttributeItem* items, int16_t id, int32_t absent) {
  const AttributeItem* it = gen_find_item(count, items, id);
  return it ? gen_item_int(*it) : absent;
}

Object* gen_object_of(int32_t count, AttributeItem* items, int16_t id) {
  Object* found = nullptr;
  bool seen = false;
  gen_each_item(count, items, [&](AttributeItem& it) {
    if (seen || it.id != id || it.type != ty::object) return;
    seen = true;
    found = it.v.obj;
  });
  return found;
}

AttributeItem gen_record_item(int16_t id, AttributeItem* record) {
  return item_list(id, record, 115);
}

Status gen_frame(int32_t* failed_flag, Status s) {
  if (!failed(s)) return (static_cast<uint32_t>(s) & kLow22) == kQuietSuccess ? 0 : s;
  if (failed_flag) *failed_flag = 1;
  if (!status_is(s, st::reported) && !status_is(s, kPassedOn)) xprrlog(0, s);
  return st::reported;
}
