// The reference count the generic table, row and cell share: `bind` takes one
// more reference, `release` gives one back and deletes the object with the last.
#pragma once
#include "host/core/assert.h"
#include "host/classes/methods.h"

template <auto DataOf>
Status table_part_bind(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  TraceGuard trace(self, context, selector);
  ++DataOf(self)->references;
  return 0;
}

template <auto DataOf>
Status table_part_release(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  auto* data = DataOf(self);
  {
    TraceGuard trace(self, context, selector);
    YOL_ASSERT(data->references > 0);
    if (--data->references > 0) return 0;
  }
  return send(self, sel::delete_);
}
