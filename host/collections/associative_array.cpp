// COLLECTION.ASSOCIATIVEARRAY: items kept under keys. A key is a StringHandle
// (compared by its pointer value), a counted text (compared by its bytes) or an
// integer. `add` (164) stores a value item under its key, replacing any earlier
// one; `get` (175) answers the stored item; `remove` (179) drops it; `apply`
// (170) sends the selector of item 171 to every object value; `replace` (182)
// stores a value under a key the array holds (0x80008026 when it holds none,
// the array unchanged); `remove_all`
// (180) empties the array. The array
// keeps its own copy of text keys and of counted-text values; a nested list
// (type 28) is kept as given, its items staying the caller's. Attribute 158
// (read-only) is the number of entries; `new_iter` (178) makes an iterator on
// the array (COLLECTION.ITERATOR: key 186, value 187 and 3343); `copy_into`
// (168) item [0] another array: every entry is added to it, replacing what it
// held under the same keys.
#include <map>
#include <memory_resource>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/collections/associative_array.h"
#include "host/classes/classes.h"
#include "host/collections/collection_set.h"
#include "host/classes/methods.h"
#include "host/collections/collection_pool.h"
#include "host/classes/host_classes.h"
#include "host/core/ids_graphs.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/selectors.h"

namespace {
struct Entry {
  using allocator_type = std::pmr::polymorphic_allocator<char>;
  explicit Entry(const allocator_type& alloc) : bytes(alloc) {}
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;

  AttributeItem item{};
  std::pmr::string bytes;  // the copy a counted-text value points at
};

enum class KeyKind { text, number, handle };

struct Key {
  KeyKind kind;
  std::string_view text;
  int64_t number;
  const void* handle;
};

// Every byte the array holds comes from the object's pool (see collection_pool.h).
struct Store {
  explicit Store(Pool* pool) : resource(pool), texts(&resource), numbers(&resource), handles(&resource) {}

  CollectionPoolResource resource;
  std::pmr::map<std::pmr::string, Entry, std::less<>> texts;
  std::pmr::map<int64_t, Entry> numbers;
  std::pmr::map<const void*, Entry> handles;
};

struct ArrayData {
  Store* store;
};

bool key_of(const AttributeItem& it, Key* key) {
  *key = Key{KeyKind::number, {}, 0, nullptr};
  switch (it.type) {
    case ty::text:
      if (!it.p.text && it.v.counted.len) return false;
      key->kind = KeyKind::text;
      key->text = it.text_view();
      return true;
    case ty::i16: key->number = it.v.i16; return true;
    case ty::i32: key->number = it.v.i32; return true;
    case ty::i64: key->number = it.v.i64; return true;
    case ty::handle:
      key->kind = KeyKind::handle;
      key->handle = it.v.ptr;
      return true;
    default: return false;
  }
}

template <class Map, class K>
Entry* find_in(Map& map, const K& k) {
  auto it = map.find(k);
  return it == map.end() ? nullptr : &it->second;
}

Entry* find(Store& store, const Key& key) {
  switch (key.kind) {
    case KeyKind::text: return find_in(store.texts, key.text);
    case KeyKind::number: return find_in(store.numbers, key.number);
    case KeyKind::handle: return find_in(store.handles, key.handle);
  }
  return nullptr;
}

// The entry of a key, made empty when the key is new. May throw bad_alloc.
Entry& slot(Store& store, const Key& key) {
  if (Entry* e = find(store, key)) return *e;
  switch (key.kind) {
    case KeyKind::text: return store.texts.try_emplace(std::pmr::string(key.text, &store.resource)).first->second;
    case KeyKind::number: return store.numbers.try_emplace(key.number).first->second;
    case KeyKind::handle: break;
  }
  return store.handles.try_emplace(key.handle).first->second;
}

bool erase(Store& store, const Key& key) {
  switch (key.kind) {
    case KeyKind::text: {
      auto it = store.texts.find(key.text);
      if (it == store.texts.end()) return false;
      store.texts.erase(it);
      return true;
    }
    case KeyKind::number: return store.numbers.erase(key.number) > 0;
    case KeyKind::handle: break;
  }
  return store.handles.erase(key.handle) > 0;
}

// Checks the key item (item 0) of a call and gives the instance's store.
Status prepare(Object* self, ClassRecord* context, int32_t count, const AttributeItem* items, int32_t needed,
               Store** store, Key* key) {
  *store = self ? data_of<ArrayData>(self, context)->store : nullptr;
  if (!*store || count < needed || !items || !key_of(items[0], key)) return st::bad_item;
  return 0;
}

Status put_value(Store& store, const Key& key, const AttributeItem& value) {
  try {
    // Copy the text first, so that a failure leaves any earlier value in place.
    std::pmr::string copy(&store.resource);
    if (value.type == ty::text) copy.assign(value.text_view());
    Entry& e = slot(store, key);
    e.bytes.swap(copy);
    e.item = value;
    e.item.status = 0;
    if (value.type == ty::text) {
      e.item.p.text = e.bytes.data();
      e.item.v.counted.cap = e.item.v.counted.len;
    }
  } catch (const std::bad_alloc&) {
    return st::out_of_memory;
  }
  return 0;
}

Status array_add(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* store = nullptr;
  Key key{};
  if (Status s = prepare(self, context, count, items, 2, &store, &key); failed(s)) return s;
  const AttributeItem& value = items[1];
  if (value.type == ty::text && !value.p.text && value.v.counted.len) return st::bad_item;
  return put_value(*store, key, value);
}

Status array_get(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* store = nullptr;
  Key key{};
  if (Status s = prepare(self, context, count, items, 2, &store, &key); failed(s)) return s;
  const Entry* e = find(*store, key);
  if (!e) {
    items[1].status = st::assoc_absent;
    return st::assoc_absent;
  }
  items[1] = e->item;
  return 0;
}

Status array_replace(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* store = nullptr;
  Key key{};
  if (Status s = prepare(self, context, count, items, 2, &store, &key); failed(s)) return s;
  if (!find(*store, key)) return st::assoc_absent;
  if (items[1].type == ty::text && !items[1].p.text && items[1].v.counted.len) return st::bad_item;
  return put_value(*store, key, items[1]);
}

Status array_remove(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* store = nullptr;
  Key key{};
  if (Status s = prepare(self, context, count, items, 1, &store, &key); failed(s)) return s;
  return erase(*store, key) ? 0 : st::assoc_absent;
}

// Every object value of the store, collected before any is sent a selector
// (which may delete it).
std::vector<Object*> object_values(Store& store) {
  std::vector<Object*> out;
  auto collect = [&](auto& map) {
    for (auto& [key, e] : map)
      if (e.item.type == ty::object && e.item.v.obj) out.push_back(e.item.v.obj);
  };
  collect(store.texts);
  collect(store.numbers);
  collect(store.handles);
  return out;
}

Status array_apply(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* store = self ? data_of<ArrayData>(self, context)->store : nullptr;
  int32_t selector = 0;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].id == attr::apply_selector) selector = items[i].v.i32;
  if (!store || selector == 0) return st::bad_item;
  Status result = 0;
  for (Object* o : object_values(*store))
    if (Status s = send(o, selector); failed(s)) result = s;
  return result;
}

Status array_remove_all(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  Store* store = self ? data_of<ArrayData>(self, context)->store : nullptr;
  if (!store) return st::bad_item;
  store->texts.clear();
  store->numbers.clear();
  store->handles.clear();
  return 0;
}

// Entries in a fixed order: text keys, then numbers, then handles.
template <class F>
bool visit(Store& store, int32_t index, F f) {
  for (auto& [k, e] : store.texts)
    if (index-- == 0) return f(item_text(attr::positional, std::string_view(k)), e.item);
  for (auto& [k, e] : store.numbers)
    if (index-- == 0) return f(item_i64(attr::positional, k), e.item);
  for (auto& [k, e] : store.handles)
    if (index-- == 0) {
      AttributeItem key = item_of(attr::positional, ty::handle);
      key.v.ptr = const_cast<void*>(k);
      return f(key, e.item);
    }
  return false;
}

Store* store_of(Object* array) {
  if (!assoc_array_is(array)) return nullptr;
  return static_cast<ArrayData*>(obj_data(array, array->cls))->store;
}

Status array_count(Object* self, ClassRecord*, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector != sel::get_attrs) return st::attr_not_set;
  items[0].v.i64 = 0;
  items[0].v.i32 = assoc_array_count(self);
  items[0].status = 0;
  return 0;
}

Status array_new_iter(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!store_of(self) || count < 1 || !items) return st::bad_item;
  return collection_new_iterator(self, &items[0]);
}

Status array_copy_into(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Store* from = store_of(self);
  Store* to = count > 0 && items ? store_of(items[0].v.obj) : nullptr;
  if (!from || !to) return st::bad_item;
  if (from == to) return 0;
  Status result = 0;
  for (int32_t i = 0; !failed(result) && i < assoc_array_count(self); ++i)
    visit(*from, i, [&](const AttributeItem& key_item, const AttributeItem& value) {
      Key key{};
      key_of(key_item, &key);
      result = put_value(*to, key, value);
      return true;
    });
  return result;
}

Status array_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  items[0].id = 0;
  items[0].type = ty::object;
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* obj = items[0].v.obj;
  Store* store = collection_make<Store>(obj->pool);
  if (!store) {
    call_fixed(obj, obj->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return st::out_of_memory;
  }
  data_of<ArrayData>(obj, context)->store = store;
  return s;
}

Status array_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  if (!self) return 0;
  auto* data = data_of<ArrayData>(self, context);
  if (Store* store = data->store) {
    data->store = nullptr;
    collection_drop(self->pool, store);
  }
  return call_fixed(self, context->parent, sel::delete_, 0, nullptr);
}

const AttributeDeclaration kAttributes[] = {{attr::element_count, -1, attraccess::read_only, ty::i32, 0, 0, 0}};
const char* const kModules[] = {"HOST    "};
}  // namespace

Status associative_array_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, array_new, Bind::class_method},
      {sel::delete_, array_delete, Bind::instance},
      {sel::add, array_add, Bind::instance},
      {sel::get, array_get, Bind::instance},
      {sel::remove, array_remove, Bind::instance},
      {sel::replace, array_replace, Bind::instance},
      {sel::apply, array_apply, Bind::instance},
      {sel::remove_all, array_remove_all, Bind::instance},
      {sel::new_iter, array_new_iter, Bind::instance},
      {sel::copy_into, array_copy_into, Bind::instance},
      {attr::element_count, array_count, Bind::accessor},
  };
  return setup_class(request, {"COLLECTION", "ASSOCIATIVEARRAY", "BASE.OBJECT", kModules, kAttributes, sizeof(ArrayData)}, kMethods);
}

bool assoc_array_is(const Object* object) {
  for (const ClassRecord* c = object ? object->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "COLLECTION.ASSOCIATIVEARRAY") return true;
  return false;
}

int32_t assoc_array_count(Object* array) {
  const Store* store = store_of(array);
  return store ? size32(store->texts.size() + store->numbers.size() + store->handles.size()) : 0;
}

bool assoc_array_entry(Object* array, int32_t index, AttributeItem* key, AttributeItem* value) {
  Store* store = store_of(array);
  if (!store || index < 0) return false;
  return visit(*store, index, [&](const AttributeItem& k, const AttributeItem& v) {
    if (key) *key = k;
    if (value) *value = v;
    return true;
  });
}
