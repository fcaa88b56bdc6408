// The items of a table, row or cell event as the table classes read them:
// like `Items`, but a reader follows the continuation lists the document and
// the table chain their own items to (the caller's style, spans and text sit
// behind them). Walking with begin/end stays on the first array, where the
// out items of a call are.
#pragma once
#include <string_view>

#include "destinations/generic/gendoc/gendoc_items.h"
#include "host/methods.h"

class ChainItems : public Items {
 public:
  using Items::Items;

  AttributeItem* find(int16_t id) const { return gen_find_item(size(), begin(), id); }
  bool has(int16_t id) const { return find(id) != nullptr; }
  int32_t i32(int16_t id, int32_t fallback = 0) const {
    const AttributeItem* it = find(id);
    return it ? item_int(*it) : fallback;
  }
  int64_t i64(int16_t id, int64_t fallback = 0) const {
    const AttributeItem* it = find(id);
    if (!it) return fallback;
    return it->type == ty::i64 ? it->v.i64 : item_int(*it);
  }
  bool flag(int16_t id, bool fallback = false) const {
    const AttributeItem* it = find(id);
    return it ? item_int(*it) != 0 : fallback;
  }
  std::string_view text(int16_t id, std::string_view fallback = {}) const {
    const AttributeItem* it = find(id);
    return it && it->type == ty::text ? it->text_view() : fallback;
  }
  Object* obj(int16_t id) const {
    const AttributeItem* it = find(id);
    return it && it->type == ty::object ? it->v.obj : nullptr;
  }
  void* ptr(int16_t id) const {
    const AttributeItem* it = find(id);
    return it ? it->v.ptr : nullptr;
  }
};
