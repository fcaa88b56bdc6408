// Item readers and the status frame of the generic document classes.
#include "destinations/generic/include/gendoc/gendoc_items.h"

#include "host/core/log.h"

namespace {
constexpr Status kPassedOn = st::make(0x80008020u);  // passed on without logging
constexpr uint32_t kLow22 = 0x3FFFFFu;
constexpr uint32_t kQuietSuccess = 0x8005u;
}  // namespace

// The first item is skipped, so a list of one item holds nothing to find. Only when the list opens
// with a continuation item is it searched from the start.
AttributeItem* gen_find_named(int32_t count, AttributeItem* items, int16_t id) {
  if (count < 2 || !items) return nullptr;
  if (items[0].id == kContinueList) return gen_find_item(count, items, id);
  return gen_find_item(count - 1, items + 1, id);
}

// The first item with both the id and the object type wins, even if its object is null; an item
// with the id but another type is passed over.
Object* gen_object_of(int32_t count, AttributeItem* items, int16_t id) {
  watch_item_read(id);
  Object* found = nullptr;
  bool seen = false;
  gen_each_item(count, items, [&](AttributeItem& it) {
    if (seen || it.id != id || it.type != ty::object) return;
    seen = true;
    found = it.v.obj;
  });
  return found;
}

// Every failure comes out as st::reported. As that value is not logged again, an error passing
// through several frames is logged once, by the innermost.
Status gen_frame(int32_t* failed_flag, Status s) {
  if (!failed(s)) return (static_cast<uint32_t>(s) & kLow22) == kQuietSuccess ? 0 : s;
  if (failed_flag) *failed_flag = 1;
  if (!status_is(s, st::reported) && !status_is(s, kPassedOn)) xprrlog(0, s);
  return st::reported;
}
