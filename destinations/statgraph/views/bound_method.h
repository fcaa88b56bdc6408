// A method of one object looked up once, then called straight: the graph
// view's `add` on its attribute collection and `event_out` on its graph
// document run for every attribute and every value of every row. A method the
// object's class does not hold by number is sent the ordinary way.
#pragma once
#include <cstdint>
#include <span>

#include "host/classes/classes.h"
#include "host/core/narrowing.h"

class BoundMethod {
 public:
  void bind(Object* object, int32_t selector) {
    object_ = object;
    class_ = object ? object->cls : nullptr;
    selector_ = selector;
    entry_ = nullptr;
    const ClassRecord* c = object ? object->cls : nullptr;
    if (c && static_cast<uint32_t>(selector) < c->direct_size) entry_ = c->direct[selector];
  }
  // Whether the method is bound to this object as it is now.
  bool bound_to(const Object* object) const { return object && object_ == object && class_ == object->cls; }
  Status operator()(std::span<AttributeItem> items) const {
    const auto count = size32(items.size());
    // The entry stays the selector's for the class's life; its routine is
    // read at each call, as it may change in place.
    Callable* callable = entry_ ? entry_->callable : nullptr;
    if (!callable) return wobmth(object_, nullptr, selector_, count, items.data());
    return callable->code(object_, entry_->context, callable->selector, count, items.data(), callable);
  }

 private:
  Object* object_ = nullptr;
  const ClassRecord* class_ = nullptr;
  const MethodEntry* entry_ = nullptr;
  int32_t selector_ = 0;
};
