/*
 * Stores and fetches items by handle in objects that answer add and get. yoladvl wraps a reference
 * in a one-item list and yolscvl unwraps it, so both must keep to the same form. A parent is found
 * by the same get, with a text key.
 */
#include "yol/core/keyed_values.h"

#include <string_view>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"

namespace {
// Parent links are set by callers; a chain that loops back must still end.
constexpr int kMaxParentDepth = 256;

AttributeItem handle_item(const void* key) {
  AttributeItem it = item_of(attr::positional, ty::handle);
  it.v.ptr = const_cast<void*>(key);
  return it;
}

// get (175) with one key item and one out item.
Status get_value(Object* object, const AttributeItem& key, AttributeItem* out) {
  AttributeItem items[2] = {key, item_of(attr::positional, 0)};
  Status s = send(object, sel::get, items);
  *out = items[1];
  return s;
}

Object* parent_of(Object* object) {
  AttributeItem value;
  Status s = get_value(object, item_text(attr::positional, std::string_view(kParentLinkKey)), &value);
  if (s != 0 || value.type != ty::object) return nullptr;
  return value.v.obj;
}
}  // namespace

Status yoladvl(Object* object, const void* key, const AttributeItem* item, bool by_value) {
  if (!object || !item) return st::bad_item;
  AttributeItem items[2] = {handle_item(key), *item};
  if (!by_value) items[1] = item_list(attr::positional, const_cast<AttributeItem*>(item), 1);
  return send(object, sel::add, items);
}

AttributeItem yolscvl(Object* object, const void* key, bool follow_parents) {
  AttributeItem none = item_of(attr::positional, 0);
  AttributeItem value = none;
  Status s = st::assoc_absent;
  for (int depth = 0; object && depth < kMaxParentDepth; ++depth) {
    s = get_value(object, handle_item(key), &value);
    // Only an absent key moves on to the parent; success or another failure ends the search.
    if (!follow_parents || !status_is(s, st::assoc_absent)) break;
    object = parent_of(object);
  }
  if (s != 0) return none;
  // An item stored by value that is itself a list is unwrapped too, to its first item. An empty
  // list counts as nothing found.
  if (value.type == ty::list) return value.p.items && value.v.counted.len > 0 ? value.p.items[0] : none;
  return value;
}
