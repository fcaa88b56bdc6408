// COLLECTION.SET: see host/collections/collection_set.h.
#include "host/collections/collection_set.h"

#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "host/collections/collection_pool.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"

namespace {
// Keeps distinct items in the order they were added, with its storage in the owning object's pool.
// A vector holds the elements for access by index, and a parallel set of byte keys tells whether
// an item is already held. set_add fills both and depends on each element having its key. set_new
// hangs the storage on the object, and set_delete drops it before the parent class finishes. The
// functions at the end let an iterator count and read the elements by index.
struct Element {
  using allocator_type = std::pmr::polymorphic_allocator<char>;
  Element(const AttributeItem& it, const allocator_type& alloc) : item(it), bytes(alloc) {}
  // Used when the vector regrows. A short string can keep its bytes inside the string object, so a
  // move changes their address, and a text item has to follow them or it would dangle.
  Element(Element&& other, const allocator_type& alloc)
      : item(other.item), bytes(std::move(other.bytes), alloc) {
    if (item.type == ty::text) item.p.text = bytes.data();
  }

  AttributeItem item;
  std::pmr::string bytes;  // the copy a text element points at
};

struct Elements {
  explicit Elements(Pool* pool) : resource(pool), items(&resource), keys(&resource) {}
  // Declared first because both containers hold its address: it is built before them and destroyed
  // after them.
  CollectionPoolResource resource;
  std::pmr::vector<Element> items;
  std::pmr::set<std::pmr::string, std::less<>> keys;  // one per element, see key_of
};

struct SetData {
  Elements* elements;
};

// The identity of an element: its kind and its bytes or value.
bool key_of(const AttributeItem& it, std::string* key) {
  int64_t value = 0;
  switch (it.type) {
    case ty::text:
      if (!it.p.text && it.v.counted.len) return false;
      *key = "T";
      key->append(it.text_view());
      return true;
    case ty::object: value = reinterpret_cast<intptr_t>(it.v.obj); key->assign("O"); break;
    // Integer widths share one prefix and are widened to 64 bits, so an int16 7 and an int32 7
    // give the same nine-byte key and count as one element. The object prefix keeps a pointer
    // apart from an integer with the same bits.
    case ty::i16: value = it.v.i16; key->assign("I"); break;
    case ty::i32: value = it.v.i32; key->assign("I"); break;
    case ty::i64: value = it.v.i64; key->assign("I"); break;
    default: return false;
  }
  key->append(reinterpret_cast<const char*>(&value), sizeof value);
  return true;
}

Elements* elements_of(Object* self) {
  return collection_is_set(self) ? data_of<SetData>(self, self->cls)->elements : nullptr;
}

Status set_add(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Elements* e = elements_of(self);
  std::string key;
  if (!e || count < 1 || !items || !key_of(items[0], &key)) return st::bad_item;
  // A duplicate is a success: the element added first stays, with its own id and type.
  if (e->keys.find(std::string_view(key)) != e->keys.end()) return 0;
  try {
    AttributeItem it = items[0];
    it.status = 0;
    Element& added = e->items.emplace_back(it);
    if (it.type == ty::text) {
      added.bytes.assign(it.text_view());
      added.item.p.text = added.bytes.data();
    }
    try {
      e->keys.emplace(key);
    } catch (const std::bad_alloc&) {
      // Without its key the element would go unnoticed by the check above, and the next add of the
      // same value would append it again.
      e->items.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status set_count(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  items[0].v.i32 = collection_set_count(self);
  items[0].status = 0;
  return 0;
}

Status set_new_iter(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!elements_of(self) || count < 1 || !items) return st::bad_item;
  return collection_new_iterator(self, &items[0]);
}

Status set_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  Elements* e = collection_make<Elements>(obj->pool);
  if (!e) {
    // The object already exists here, so it is deleted through its own class and the caller's
    // reference is cleared.
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  data_of<SetData>(obj, context)->elements = e;
  return s;
}

Status set_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  auto* d = data_of<SetData>(self, context);
  // Comes before the parent's delete, while the object's pool can still be read from it.
  collection_drop(self->pool, d->elements);
  d->elements = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

constexpr Method kMethods[] = {
    {sel::new_, set_new, Bind::class_method},
    {sel::delete_, set_delete, Bind::instance},
    {sel::add, set_add, Bind::instance},
    {sel::new_iter, set_new_iter, Bind::instance},
    {attr::element_count, set_count, Bind::accessor},
};
const AttributeDeclaration kAttributes[] = {{attr::element_count, -1, attraccess::read_only, ty::i32, 0, 0, 0}};
const char* const kModules[] = {"HOST    "};
}  // namespace

Status collection_set_setup(ClassRequest* request) {
  return setup_class(request, {"COLLECTION", "SET", "BASE.OBJECT", kModules, kAttributes, sizeof(SetData)}, kMethods);
}

bool collection_is_set(const Object* object) {
  for (const ClassRecord* c = object ? object->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "COLLECTION.SET") return true;
  return false;
}

int32_t collection_set_count(Object* set) {
  const Elements* e = elements_of(set);
  return e ? size32(e->items.size()) : 0;
}

bool collection_set_element(Object* set, int32_t index, AttributeItem* out) {
  const Elements* e = elements_of(set);
  // A text item handed out points at the set's own copy, so it may stop being valid once an add
  // regrows the vector or the set is deleted.
  if (!e || index < 0 || static_cast<size_t>(index) >= e->items.size()) return false;
  *out = e->items[static_cast<size_t>(index)].item;
  return true;
}
