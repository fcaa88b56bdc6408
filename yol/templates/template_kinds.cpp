/*
 * Runs the shared steps by which a template class level creates and restores its elements, with
 * the level's own work passed in as a callback. Both paths send the call to the parent class
 * first: kind_new then runs the setup on the finished parent element, and kind_restore then reads
 * the level's section from the cursor the parent has just used. The remaining helpers change an
 * element's flags or send it attributes through its own set_attrs.
 */
#include "yol/templates/template_kinds.h"

#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/core/tracing.h"

namespace {
Object* new_element(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, Status* status) {
  if (count < 1) {
    *status = st::bad_item;
    return nullptr;
  }
  // The first item is also where the parent's `new` leaves the element, so it is made an object
  // slot before the call.
  items[0].id = 0;
  items[0].type = ty::object;
  *status = call_fixed(self, context->parent, sel::new_, count, items);
  return failed(*status) ? nullptr : items[0].v.obj;
}

// The cursor and the table are required; the path manager and the cache stay null when the caller
// sends fewer items.
bool restore_items(int32_t count, const AttributeItem* items, KindRestore* out) {
  *out = KindRestore{};
  if (count < 2 || !items) return false;
  out->cursor = static_cast<TaggedCursor*>(items[0].v.ptr);
  out->table = static_cast<StringTable*>(items[1].v.ptr);
  if (count > 2) out->path_manager = items[2].v.obj;
  if (count > 3) out->cache = items[3].v.obj;
  return out->cursor && out->table;
}

// An existing record is kept whatever its size. As kind_restore calls this before the parent's
// restore, the most derived level that asks for a record decides the size.
Status edit_declarations(Object* element, int32_t size) {
  TemplateData* d = template_data(element);
  const bool editing = d->yol.trace && (*d->yol.trace & kEditRestoreBit);
  if (!editing || d->declarations) return 0;
  d->declarations = static_cast<Declarations*>(pool_alloc(template_pool(element), size));
  return d->declarations ? 0 : st::out_of_memory;
}
}  // namespace

Status kind_new(Object* self, ClassRecord* context, int32_t count, AttributeItem* items,
                const std::function<Status(Object* element, Status s)>& setup) {
  Status s = 0;
  Object* element = new_element(self, context, count, items, &s);
  if (!element) return s;
  TraceGuard trace(element, context, sel::new_);
  s = setup(element, s);
  // The trace was opened on the element, so it is closed before the element can be deleted.
  trace.exit();
  if (failed(s)) {
    // A half-built element is nobody's: it goes with its pool.
    host_delete(element);
    // Cleared so that the caller is not left with a pointer to the deleted element.
    items[0].v.obj = nullptr;
  }
  return s;
}

Status kind_restore(Object* self, ClassRecord* context, int32_t count, AttributeItem* items, int32_t declarations,
                    const std::function<Status(int16_t tag, const KindRestore& r)>& on_tag) {
  TraceGuard trace(self, context, sel::restore_yourself);
  KindRestore r;
  Status s = restore_items(count, items, &r) ? 0 : st::bad_item;
  if (s == 0 && declarations > 0) s = edit_declarations(self, declarations);
  // The parent reads from the same cursor, so its section must come before this level's in the
  // stream.
  if (s == 0) s = wobmth(self, context->parent, sel::restore_yourself, count, items);
  // kind_read_section has already passed its status through tagged_read_result; only the earlier
  // failures still need it.
  if (s == 0)
    s = kind_read_section(*r.cursor, [&](int16_t tag) { return on_tag(tag, r); });
  else
    s = tagged_read_result(s);
  trace.exit();
  return s;
}

void kind_switch_on(Object* element, std::initializer_list<int32_t> bits) {
  TemplateData* d = template_data(element);
  for (int32_t bit : bits) put_flag_bit(d->flags, bit, true);
}

// The id given negated: the attribute entry is stored with its mark set.
Status kind_set_view(Object* element, const char* view) {
  return kind_set_attrs(element, {item_text(static_cast<int16_t>(-attr::view_class), view)});
}

Status kind_read_text(Object* element, const KindRestore& r, int16_t id) {
  int16_t index = 0;
  if (Status s = r.cursor->read_i16(&index); s != 0) return s;
  StringHandle handle = nullptr;
  if (Status s = yolrstr(r.table, &handle, index); failed(s)) return s;
  AttributeItem text = item_of(static_cast<int16_t>(-id), ty::handle);
  text.v.ptr = handle;
  // The text and its kind go in one call; the negated id marks the attribute as derived, as in
  // kind_set_view.
  return kind_set_attrs(element, {text, item_i32(attr::tmpl_kind, tkind::plain_text)});
}
