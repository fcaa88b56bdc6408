// COLLECTION.STACK: items kept last in, first out. `push` (218) item [0] the
// item to keep, as it stands; `pop` (219) item [0] an out item: the top item
// (its id kept as the caller's), taken off the stack; an empty stack answers
// a null object and status 0. Attribute 158 (read-only) is the number of items.
#include <new>
#include <vector>

#include "host/collections/collection_list.h"
#include "host/collections/collection_pool.h"
#include "host/core/ids_graphs.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
// Keeps a last-in, first-out pile of items in a vector whose memory comes from the owning object's
// pool. stack_new has the parent class create the object and then hangs the vector on it; push,
// pop and the count reach it through stack_of, which gives null for a null object. stack_delete
// drops the vector first and then lets the parent finish.
struct StackItems {
  explicit StackItems(Pool* pool) : resource(pool), items(&resource) {}
  CollectionPoolResource resource;
  std::pmr::vector<AttributeItem> items;
};

struct StackData {
  StackItems* stack;
};

StackItems* stack_of(Object* self, ClassRecord* context) { return self ? data_of<StackData>(self, context)->stack : nullptr; }

Status stack_push(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  StackItems* s = stack_of(self, context);
  if (!s || count < 1 || !items) return st::bad_item;
  try {
    // Only the item itself is copied. A text or object it refers to stays the caller's and has to
    // remain valid for as long as the stack holds the item.
    s->items.push_back(items[0]);
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  s->items.back().status = 0;
  return 0;
}

Status stack_pop(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  StackItems* s = stack_of(self, context);
  if (!s || count < 1 || !items) return st::bad_item;
  // Saved first because both outcomes overwrite the whole item: a value pushed with id 7 and
  // popped into an item with id 3 comes back with id 3.
  const int16_t id = items[0].id;
  if (s->items.empty()) {
    items[0] = item_obj(id, nullptr);
    return 0;
  }
  items[0] = s->items.back();
  items[0].id = id;
  s->items.pop_back();
  return 0;
}

Status stack_count(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  StackItems* s = stack_of(self, context);
  if (selector != sel::get_attrs || !s) return st::attr_not_set;
  // Clears the wide field first, so that no old bytes remain beside the 32-bit count.
  items[0].v.i64 = 0;
  items[0].v.i32 = size32(s->items.size());
  items[0].status = 0;
  return 0;
}

Status stack_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  StackItems* stack = collection_make<StackItems>(obj->pool);
  if (!stack) {
    // The parent's new has already succeeded, so the object is deleted again and the caller's
    // reference cleared.
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  data_of<StackData>(obj, context)->stack = stack;
  return s;
}

Status stack_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  auto* d = data_of<StackData>(self, context);
  // Frees the vector but sends no delete to objects still on the stack.
  collection_drop(self->pool, d->stack);
  d->stack = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

const AttributeDeclaration kAttributes[] = {{attr::element_count, -1, attraccess::read_only, ty::i32, 0, 0, 0}};
const char* const kModules[] = {"HOST    "};
}  // namespace

Status collection_stack_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, stack_new, Bind::class_method},
      {sel::delete_, stack_delete, Bind::instance},
      {sel::push, stack_push, Bind::instance},
      {sel::pop, stack_pop, Bind::instance},
      {attr::element_count, stack_count, Bind::accessor},
  };
  return setup_class(request, {"COLLECTION", "STACK", "BASE.OBJECT", kModules, kAttributes, sizeof(StackData)},
                     kMethods);
}
