// COLLECTION.ITERATOR: walks a COLLECTION.SET (see host/collections/collection_set.h), a
// COLLECTION.LIST (185 the element; host/collections/collection_list.h) or a
// COLLECTION.ASSOCIATIVEARRAY (key 186; value 187 and 3343, the item as it was
// added, id included; host/collections/associative_array.h).
#include "host/collections/associative_array.h"
#include "host/collections/collection_list.h"
#include "host/collections/collection_set.h"
#include "host/classes/methods.h"

namespace {
// Walks a collection by index: the iterator keeps a reference to the collection and a position,
// and no copy of the elements. A call that needs the end or the current element asks the
// collection again, choosing the list, array or set functions by its class. The collection must be
// attached before anything is read, which `collection_new_iterator` does for its callers. Since
// only the index is kept, removing an earlier element during a walk shifts later ones down and the
// walk passes over one.
struct IteratorData {
  ObjectRef set;  // cleared by the class system when the set is deleted
  // 0-based index of the current element; equal to the count once the walk has ended.
  int32_t position;
  int32_t reserved;
};

IteratorData* iterator_of(Object* self, ClassRecord* context) {
  return self ? data_of<IteratorData>(self, context) : nullptr;
}

// A set is the fallback, so a reference that was cleared takes the set branch too, as both class
// tests are false for null.
int32_t count_of(Object* target) {
  if (collection_list_is(target)) return collection_list_count(target);
  return assoc_array_is(target) ? assoc_array_count(target) : collection_set_count(target);
}

// Tested with >= because the collection may shrink below the position during a walk.
bool at_end(const IteratorData* d) { return d->position >= count_of(d->set.object); }

// The current element: for an array, its key (186) or its value (any other id).
bool element_of(const IteratorData* d, int16_t id, AttributeItem* out) {
  Object* target = d->set.object;
  if (collection_list_is(target)) return collection_list_element(target, d->position, out);
  if (!assoc_array_is(target)) return collection_set_element(target, d->position, out);
  return id == attr::current_key ? assoc_array_entry(target, d->position, out, nullptr)
                                 : assoc_array_entry(target, d->position, nullptr, out);
}

Status iterator_attach(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                       Callable*) {
  IteratorData* d = iterator_of(self, context);
  if (!d || count < 1 || !items || items[0].type != ty::object || !items[0].v.obj) return st::bad_item;
  Object* target = items[0].v.obj;
  // All checks come before the old reference is dropped, so a refused attach leaves the iterator
  // on its earlier collection and position.
  if (!collection_is_set(target) && !assoc_array_is(target) && !collection_list_is(target)) return st::bad_item;
  obj_ref_unlink(&d->set);
  obj_ref_link(&d->set, items[0].v.obj);
  d->position = 0;
  return 0;
}

Status iterator_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                       Callable*) {
  if (!self) return 0;
  // The reference lives in this object's data, so it must be unlinked before the parent class
  // deletes the object.
  obj_ref_unlink(&iterator_of(self, context)->set);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status iterator_next(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  IteratorData* d = iterator_of(self, context);
  if (!d) return st::bad_item;
  // A fresh iterator already stands on the first element, so callers read first and then step.
  // With two elements, the first call moves to 1 and answers 0, the second moves to 2 and answers
  // `iter_end`, and further calls leave the position at 2.
  if (at_end(d)) return st::iter_end;
  ++d->position;
  return at_end(d) ? st::iter_end : 0;
}

// 196: back to the first element.
Status iterator_reset(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  IteratorData* d = iterator_of(self, context);
  if (!d) return st::bad_item;
  d->position = 0;
  return 0;
}

Status iterator_attribute(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items,
                          Callable*) {
  IteratorData* d = iterator_of(self, context);
  if (!d || selector != sel::get_attrs) return st::attr_not_set;
  AttributeItem& out = items[0];
  if (out.id == attr::at_end) {
    out.v.i64 = 0;
    out.v.i32 = at_end(d) ? 1 : 0;
    out.status = 0;
    return 0;
  }
  // Fetched into a local item because `out` still holds the requested id, and a failed fetch must
  // change only its status.
  AttributeItem element;
  if (!element_of(d, out.id, &element)) {
    out.status = st::iter_end;
    return st::iter_end;
  }
  // An array's value is the whole item as it was added, its id included.
  const bool whole = assoc_array_is(d->set.object) && out.id != attr::current_key;
  int16_t id = out.id;
  out = element;
  if (!whole) out.id = id;
  out.status = 0;
  return 0;
}

constexpr Method kMethods[] = {
    {sel::delete_, iterator_delete, Bind::instance},
    {sel::attach, iterator_attach, Bind::instance},
    {sel::next, iterator_next, Bind::instance},
    {sel::reset, iterator_reset, Bind::instance},
    {attr::current, iterator_attribute, Bind::accessor},
    {attr::current_key, iterator_attribute, Bind::accessor},
    {attr::current_value, iterator_attribute, Bind::accessor},
    {attr::at_end, iterator_attribute, Bind::accessor},
    {attr::entry_value, iterator_attribute, Bind::accessor},
};
// The types here are nominal: the accessor overwrites the whole item, so an element arrives with
// its own type.
const AttributeDeclaration kAttributes[] = {
    {attr::current, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::current_key, -1, attraccess::read_only, ty::text, 0, 0, 0},
    {attr::current_value, -1, attraccess::read_only, ty::pointer, 0, 0, 0},
    {attr::at_end, -1, attraccess::read_only, ty::i32, 0, 0, 0},
    {attr::entry_value, -1, attraccess::read_only, ty::pointer, 0, 0, 0}};
const char* const kModules[] = {"HOST    "};
}  // namespace

Status collection_iterator_setup(ClassRequest* request) {
  return setup_class(request, {"COLLECTION", "ITERATOR", "BASE.OBJECT", kModules, kAttributes, sizeof(IteratorData)},
                     kMethods);
}

Status collection_new_iterator(Object* collection, AttributeItem* out) {
  *out = item_obj_out(out->id);
  // The iterator is created with the collection's own pool.
  AttributeItem placement = item_ptr(attr::pool, collection->pool);
  Object* iterator = nullptr;
  Status s = host_new_inst("collection", "iterator", &iterator, &placement);
  if (failed(s)) return s;
  s = send(iterator, sel::attach, item_obj(attr::positional, collection));
  // The caller has not been given the iterator yet, so it has to be deleted here.
  if (failed(s)) {
    host_delete(iterator);
    return s;
  }
  out->v.obj = iterator;
  return 0;
}
