// BASE.OBJECT: the host's root class. Its `new` allocates the instance for the
// most derived class from the placement's pool; `delete` clears the references
// to the object and frees it; set_attrs and get_attrs serve declared attributes.
#include <cstring>

#include "host/classes/methods.h"
#include "host/classes/classes.h"
#include "host/classes/dependents.h"
#include "host/classes/host_classes.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"

namespace {
// The search starts at item 1 because item 0 receives the new object. The first pool or task
// context with a non-null pointer wins, in item order; failing both, the current context's pool is
// used, or null without a context.
Pool* placement_pool(int32_t count, AttributeItem* items) {
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::pool && items[i].v.ptr) return static_cast<Pool*>(items[i].v.ptr);
    if (items[i].id == attr::task_context && items[i].v.ptr)
      return static_cast<TaskContext*>(items[i].v.ptr)->pool;
  }
  TaskContext* ctx = host_current_context();
  return ctx ? ctx->pool : nullptr;
}

Status base_new(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !self) return st::make(0x80000001u);
  // The class comes from the receiver, not from the ClassRecord argument, so a call passed up from
  // a subclass still allocates that subclass's size.
  ClassRecord* target = self->cls;
  Pool* pool = placement_pool(count, items);
  int64_t size = static_cast<int64_t>(sizeof(Object)) + target->layout->instance_size;
  auto* obj = static_cast<Object*>(pool_alloc(pool, size));
  if (!obj) return st::out_of_memory;
  obj->cls = target;
  // Remembered so that base_delete returns the memory to the pool it came from.
  obj->pool = pool;
  items[0].v.obj = obj;
  return 0;
}

Status base_delete(Object* self, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  if (!self) return 0;
  // Both calls take the object itself, so they have to run before its memory is freed.
  xobdepd(self);
  host_forget_dependents(self);
  pool_free(self->pool, self);
  return 0;
}

// Searches from the given class towards the root, so the nearest declaration of an id wins.
// `owner` is the class that declares it, whose data the offset counts from; it is left untouched
// when nothing is found.
const AttributeDeclaration* find_decl(const ClassRecord* cls, int32_t id, const ClassRecord** owner) {
  for (; cls; cls = cls->parent) {
    for (const auto& d : cls->attributes) {
      if (d.id == id) {
        *owner = cls;
        return &d;
      }
    }
  }
  return nullptr;
}

// Starts again at the object's own class, not at the declaring one, so a subclass's accessor takes
// precedence for an inherited attribute.
Callable* find_accessor(const ClassRecord* cls, int32_t id) {
  for (; cls; cls = cls->parent)
    for (const auto& [aid, c] : cls->accessors)
      if (aid == id) return c;
  return nullptr;
}

// Flag bits count from the most significant bit of the declared place.
uint8_t* flag_byte(char* place, int32_t bit, uint8_t* mask) {
  *mask = static_cast<uint8_t>(0x80u >> (bit % 8));
  // Bit 10, for example, lies in byte 1 under mask 0x20.
  return reinterpret_cast<uint8_t*>(place) + bit / 8;
}

// Gives the bytes a plain value takes in the instance; doubles, pointers and objects fall under
// the default of 8.
size_t value_size(int32_t type) {
  switch (type) {
    case ty::byte: return 1;
    case ty::i16: return 2;
    case ty::i32: return 4;
    default: return 8;
  }
}

Status access_one(Object* self, AttributeItem& it, bool write) {
  const ClassRecord* owner = nullptr;
  const AttributeDeclaration* d = find_decl(self->cls, it.id, &owner);
  if (!d) {
    it.status = st::attr_not_set;
    // The 16 bytes span both unions, `v` and the `p` behind it, so a failed read leaves no old
    // value or pointer in the item.
    if (!write) std::memset(&it.v, 0, 16);
    return st::attr_not_set;
  }
  // A negative offset means the value has no stored place; attribute_declarations writes -1 for
  // such rows.
  if (d->offset < 0) {
    Callable* c = find_accessor(self->cls, it.id);
    if (!c) return st::attr_not_set;
    // The accessor gets the declaring class as its context and exactly one item, whose status is
    // left to it.
    return c->code(self, const_cast<ClassRecord*>(owner), write ? sel::set_attrs : sel::get_attrs, 1, &it, c);
  }
  if (write && d->access == attraccess::read_only) return st::attr_not_set;
  char* place = static_cast<char*>(obj_data(self, owner)) + d->offset;
  if (d->type == ty::flag) {
    uint8_t mask = 0;
    uint8_t* b = flag_byte(place, d->extra, &mask);
    // Only the masked bit changes, as neighbouring flags share the byte.
    if (write) *b = static_cast<uint8_t>(it.p.flag ? (*b | mask) : (*b & ~mask));
    else it.p.flag = (*b & mask) ? 1 : 0;
  } else if (d->type == ty::text && d->extra > 0) {
    // Inline text: int16 length, then the bytes.
    auto* len = reinterpret_cast<uint16_t*>(place);
    char* bytes = place + 2;
    if (write) {
      // Longer text is cut to the declared capacity: 12 bytes written to a place of 8 store 8.
      uint16_t n = std::min<uint16_t>(it.v.counted.len, static_cast<uint16_t>(d->extra));
      if (n && it.p.text) std::memcpy(bytes, it.p.text, n);
      *len = n;
    } else {
      it.v.counted.len = *len;
      // The caller gets a pointer into the instance, not a copy, so it ends with the object and
      // shows later writes.
      it.p.text = bytes;
    }
  } else if (write) {
    std::memcpy(place, &it.v, value_size(d->type));
  } else {
    // Cleared first because a narrow value fills only part of the union: an i16 copies 2 bytes and
    // the other 6 must read as zero.
    std::memset(&it.v, 0, 8);
    std::memcpy(&it.v, place, value_size(d->type));
  }
  it.status = 0;
  return 0;
}

// A failed item does not stop the walk; the rest are still served, and the status returned is that
// of the last failure, with the item's own position not reported.
Status walk_items(Object* self, int32_t count, AttributeItem* items, bool write) {
  Status result = 0;
  for (AttributeItem& it : Items(count, items)) {
    if (it.id == kContinueList) {
      // A continuation item carries its count in the counted length and its array in `p`. After
      // the nested walk, the loop goes on with this array.
      Status s = walk_items(self, it.v.counted.len, it.p.items, write);
      if (failed(s)) result = s;
      continue;
    }
    Status s = access_one(self, it, write);
    if (failed(s)) result = s;
  }
  return result;
}

Status base_set_attrs(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return walk_items(self, count, items, true);
}

Status base_get_attrs(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return walk_items(self, count, items, false);
}

const char* const kModules[] = {"HOST    "};
}  // namespace

Status base_object_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, base_new, Bind::class_method},
      {sel::set_attrs, base_set_attrs, Bind::instance},
      {sel::get_attrs, base_get_attrs, Bind::instance},
      {sel::delete_, base_delete, Bind::instance},
      {sel::add_dependent, base_add_dependent, Bind::instance},
      {sel::remove_dependent, base_remove_dependent, Bind::instance},
      {sel::changed, base_notify_changed, Bind::instance},
      {sel::deleting, base_notify_dependents, Bind::instance},
  };
  // The null stands in the parent's place, so the walks up the parent chain end at this class.
  return setup_class(request, {"BASE", "OBJECT", nullptr, kModules}, kMethods);
}
