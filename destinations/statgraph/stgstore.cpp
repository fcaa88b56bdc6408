// Child lists of the graph elements and their stored section: see stgstore.h.
#include "destinations/statgraph/stgstore.h"

#include "destinations/statgraph/classes.h"
#include "destinations/statgraph/stgelem.h"
#include "hostcm/member_sink.h"
#include "host/classes/methods.h"
#include "yol/include/template_element.h"

namespace {
// Gives graph elements their lists of child elements and carries those lists through creation,
// adding, storing, restoring and deletion. The list sits in the element's ChildrenData, where the
// methods at the end pick it up and pass it to the shared helpers. Storing and restoring both run
// the parent class first and then handle one section, so the two must keep the same order of tag,
// lists and end tag. Deletion goes the other way: children, list, then the parent's part.
Status read_tag(TaggedCursor* cursor, int16_t want) {
  int16_t tag = 0;
  Status s = cursor->read_i16(&tag);
  if (s != 0) return s;
  return tag == want ? 0 : st::stream_unreadable;
}
}  // namespace

Status stg_new_done(Status s, AttributeItem* items) {
  if (!failed(s)) return s;
  // The delete starts at the object's own class, not at the level whose `new` failed.
  if (Object* o = items[0].v.obj) call_fixed(o, o->cls, sel::delete_, 0, nullptr);
  items[0].v.obj = nullptr;
  return s;
}

Status stg_keep_creation_items(Object* element, int32_t count, const AttributeItem* items,
                               std::initializer_list<int16_t> ids) {
  Status s = 0;
  // Starts at 1 because item 0 is the place for the new object. If an id occurs twice, the later
  // item is set last.
  for (int32_t i = 1; i < count && !failed(s); ++i)
    for (int16_t id : ids)
      if (items[i].id == id) s = send(element, sel::set_attrs, item_i32(id, item_int(items[i])));
  return s;
}

Status stg_kind_children_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                             Callable*) {
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  Object* o = count > 0 ? items[0].v.obj : nullptr;
  // Success without an object leaves nothing to set up, so the parent's status goes back as it is.
  if (failed(s) || !o) return s;
  TraceGuard trace(o, context, selector);
  s = stg_keep_creation_items(o, count, items, {attr::stg_kind});
  if (!failed(s)) s = stg_new_owned_list(o, &static_cast<ChildrenData*>(template_data(o))->children,
                                         attr::element_children);
  // Closed by hand, because stg_new_done may delete the object this trace was opened on.
  trace.exit();
  return stg_new_done(s, items);
}

Status stg_new_owned_list(Object* element, Object** slot, int16_t attribute) {
  AttributeItem placement = item_ptr(attr::pool, element->pool);
  Status s = host_new_inst("collection", "List", slot, &placement);
  if (failed(s)) return s;
  // If publishing fails, the list is already in *slot, where stg_delete_elements can reach it.
  return send(element, sel::set_attrs, item_obj(static_cast<int16_t>(-attribute), *slot));
}

Status stg_delete_elements(Object** slot) {
  Object* list = *slot;
  // An element whose `new` failed before its list was made has a null slot, and so has one whose
  // list is already deleted.
  if (!list) return 0;
  Status first = 0;
  const int32_t n = stg_count(list);
  for (int32_t i = 1; i <= n; ++i) {
    AttributeItem child = item_obj_out(attr::node_value);
    Status s = send(list, sel::get, item_i32(attr::position, i), child);
    if (!failed(s) && child.type == ty::object && child.v.obj) s = host_delete(child.v.obj);
    // A failure does not stop the loop: if children 2 and 4 of 5 fail, all five are tried, the
    // list is deleted too, and the status of child 2 is answered.
    if (failed(s) && !failed(first)) first = s;
  }
  *slot = nullptr;
  const Status s = host_delete(list);
  return failed(first) ? first : s;
}

Status stg_add_element(Object* list, int32_t count, const AttributeItem* items) {
  if (!list || count < 1 || !items || items[0].type != ty::object || !items[0].v.obj) return st::bad_item;
  return send(list, sel::add, item_obj(attr::positional, items[0].v.obj));
}

bool stg_write_target(Object* element, int32_t count, const AttributeItem* items, StgWriteTarget* out) {
  if (!items || count < 2) return false;
  out->member = stream_of(items[0]);
  out->table = static_cast<StringTable*>(items[1].v.ptr);
  out->pool = element->pool;
  out->strings = template_data(element)->string_manager;
  // On false, *out may already be partly filled, so it must not be used.
  return out->member != 0 && out->table != nullptr;
}

bool stg_read_source(Object* element, int32_t count, const AttributeItem* items, StgReadSource* out) {
  if (!items || count < 2) return false;
  out->cursor = static_cast<TaggedCursor*>(items[0].v.ptr);
  out->table = static_cast<StringTable*>(items[1].v.ptr);
  out->pool = element->pool;
  // Items 2 and 3 are optional; a shorter call leaves these two null.
  out->parent = count > 2 ? items[2].v.obj : nullptr;
  out->context = count > 3 ? items[3].v.obj : nullptr;
  return out->cursor != nullptr && out->table != nullptr;
}

Status stg_persist_tagged_lists(const StgWriteTarget& t, int16_t tag, std::initializer_list<Object*> lists) {
  Status s = MemberWriter(t.member).tag(tag);
  // The section carries no names for its lists, so the restoring side must pass the same number of
  // lists in the same order.
  for (Object* list : lists)
    if (s == 0) s = stg_persist_list(t, list, stg_save_bag);
  return s == 0 ? MemberWriter(t.member).end() : s;
}

Status stg_restore_tagged_lists(const StgReadSource& r, int16_t tag, std::initializer_list<Object*> lists) {
  Status s = read_tag(r.cursor, tag);
  for (Object* list : lists)
    if (s == 0) s = stg_restore_list(r, list, stg_restore_bag);
  // The end tag shows that the lists read so far used up the section exactly; anything else in its
  // place is answered as unreadable.
  return s == 0 ? read_tag(r.cursor, tag::end) : s;
}

Status stg_persist_level(Object* element, ClassRecord* context, int32_t count, AttributeItem* items, int16_t tag,
                         std::initializer_list<Object*> lists) {
  TraceGuard trace(element, context, sel::persist_yourself);
  Status s = wobmth(element, context->parent, sel::persist_yourself, count, items);
  if (failed(s)) return s;
  StgWriteTarget t;
  if (!stg_write_target(element, count, items, &t)) return st::stream_not_written;
  return stg_persist_tagged_lists(t, tag, lists);
}

Status stg_restore_level(Object* element, ClassRecord* context, int32_t count, AttributeItem* items, int16_t tag,
                         std::initializer_list<Object*> lists) {
  TraceGuard trace(element, context, sel::restore_yourself);
  Status s = wobmth(element, context->parent, sel::restore_yourself, count, items);
  if (failed(s)) return s;
  StgReadSource r;
  if (!stg_read_source(element, count, items, &r)) return st::stream_unreadable;
  return stg_restore_tagged_lists(r, tag, lists);
}

Status stg_children_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  Status s = 0;
  {
    // The inner block ends the trace before the parent's delete runs on the same object.
    TraceGuard trace(self, context, selector);
    s = stg_delete_elements(&static_cast<ChildrenData*>(template_data(self))->children);
  }
  // The parent's delete is skipped here and the element remains, but its slot is already null. A
  // second delete therefore finds no list and goes on to the parent.
  if (failed(s)) return stg_reported(s);
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

Status stg_children_add(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  return stg_reported(stg_add_element(static_cast<ChildrenData*>(template_data(self))->children, count, items));
}

Status stg_children_persist(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                            Callable*) {
  Object* children = static_cast<ChildrenData*>(template_data(self))->children;
  return stg_reported(stg_persist_level(self, context, count, items, tag::stg_children, {children}));
}

Status stg_children_restore(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                            Callable*) {
  // The list made by `new` is filled in place, so it has to exist before the restore.
  Object* children = static_cast<ChildrenData*>(template_data(self))->children;
  return stg_reported(stg_restore_level(self, context, count, items, tag::stg_children, {children}));
}
