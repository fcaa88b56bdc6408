// The reader of the base section of a template stream (`restore_yourself` of
// TEMPLATE.TEMPLATE). The base section carries the flags and set mask, the
// declarations kept for editing, the two conditional lists, the attributes,
// the extra items and the attached objects, the children among them with
// their own sections nested in place. At its end the reader links the parent
// (checked for class and cycles) and builds the two indexes over the element
// and its parents.
//
// Every count read from the stream is checked against the bytes left in the
// member before anything is made from it.
#include <cstring>
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/persist/property_bags.h"
#include "yol/include/string_services.h"
#include "yol/include/string_tables.h"
#include "hostcm/tagged_stream.h"
#include "hostcm/template_children.h"
#include "yol/templates/template_internal.h"

namespace {
constexpr int32_t kMaxChain = 1024;
// The fewest bytes one attribute record, extra item, object entry and
// declaration pair take in the stream.
constexpr int64_t kSmallestRecord = 4;
constexpr int64_t kSmallestObject = 10;
constexpr int64_t kDeclarationPair = 4;

enum Part { kAttributes = 0, kExtras = 1, kObjects = 2 };

struct SectionReader {
  Object* self;
  TemplateData* d;
  Pool* pool;
  TaggedCursor* cursor;
  StringTable* table;
  Object* path_manager;
  AttributeItem cache;     // the restore cache, under the id the element was asked for
  int32_t counts[3] = {};  // of the last 628, each used by its section tag
  bool counted = false;    // a 628 was read
  StringHandle parent_name = nullptr;
  bool unknown_tag = false;
};

// A stream that cannot be right: reported once here, unreadable for the callers.
Status damaged() {
  xprrlog(0, st::stream_unreadable);
  return st::stream_unreadable;
}

Object* manager_of(const StringTable* table) { return string_table_valid(table) ? table->owner : nullptr; }

bool edit_restore(const TemplateData* d) { return d->yol.trace && (*d->yol.trace & kEditRestoreBit) != 0; }

std::string text_of(const SectionReader& r, StringHandle h) {
  return h ? yolgstr_copy(manager_of(r.table), h) : std::string();
}

Status send_set_attrs(Object* self, AttributeItem item) { return send(self, sel::set_attrs, item); }

// ---- 105 and 615 ----
Status read_area(SectionReader& r, uint8_t* area) {
  int32_t count = 0;
  Status s = r.cursor->read_counted(area, kFlagAreaSize, &count);
  return s == st::stream_unreadable ? damaged() : s;
}

// ---- 1814 ----
Status read_declaration_pair(SectionReader& r, DeclarationCell** head, bool keep) {
  int16_t name = 0, text = 0;
  Status s = r.cursor->read_i16(&name);
  if (s == 0) s = r.cursor->read_i16(&text);
  if (s != 0 || !keep) return s;
  auto* cell = static_cast<DeclarationCell*>(pool_alloc(r.pool, sizeof(DeclarationCell), 2));
  if (!cell) return st::out_of_memory;
  if (failed(s = yolrstr(r.table, &cell->name, name)) || failed(s = yolrstr(r.table, &cell->text, text))) {
    pool_free(r.pool, cell);
    return s;
  }
  cell->next = *head;
  *head = cell;
  return 0;
}

Status read_declarations(SectionReader& r) {
  int32_t counts[3] = {};
  for (int32_t& c : counts)
    if (Status s = r.cursor->read_i32(&c); s != 0) return s;
  const int64_t pairs = int64_t{counts[0]} + counts[1] + counts[2];
  if (counts[0] < 0 || counts[1] < 0 || counts[2] < 0 || pairs * kDeclarationPair > r.cursor->remaining())
    return damaged();
  const bool keep = edit_restore(r.d);
  if (keep && !r.d->declarations) {
    r.d->declarations = static_cast<Declarations*>(pool_alloc(r.pool, sizeof(Declarations), 2));
    if (!r.d->declarations) return st::out_of_memory;
  }
  for (int32_t list = 0; list < 3; ++list) {
    DeclarationCell** head = keep ? &r.d->declarations->lists[list] : nullptr;
    for (int32_t i = 0; i < counts[list]; ++i)
      if (Status s = read_declaration_pair(r, head, keep); s != 0) return s;
  }
  return 0;
}

// ---- 630 and 631 ----
Status read_list(SectionReader& r, ConditionalList* list, int16_t attribute) {
  Status s = yolsgrf(list, r.pool, r.cursor, r.table);
  if (failed(s)) return s;
  return send_set_attrs(r.self, item_ptr(static_cast<int16_t>(-attribute), *list));
}

// ---- 628 ----
Status read_counts(SectionReader& r) {
  for (int32_t& c : r.counts)
    if (Status s = r.cursor->read_i32(&c); s != 0) return s;
  const int64_t least = kSmallestRecord * (int64_t{r.counts[0]} + r.counts[1]) + kSmallestObject * r.counts[2];
  if (r.counts[0] < 0 || r.counts[1] < 0 || r.counts[2] < 0 || least > r.cursor->remaining()) return damaged();
  r.counted = true;
  return 0;
}

// The count of a section tag: 0 (and the stream unreadable) without its 628.
Status take_count(SectionReader& r, Part part, int32_t* count) {
  *count = r.counted ? r.counts[part] : 0;
  r.counts[part] = 0;
  return *count > 0 ? 0 : damaged();
}

ElementEntry* new_entry(SectionReader& r, Status* s) {
  ElementEntry* e = template_new_entry(r.self);
  if (!e) *s = st::out_of_memory;
  return e;
}

void drop_entry(SectionReader& r, ElementEntry* e) {
  bag_item_release(&e->item);
  pool_free(r.pool, e);
}

// ---- 622 ----
// A string of kind 2 names a template restored with the element and attached
// to it under that name.
Status restore_named(SectionReader& r, const ElementEntry* e) {
  StringHandle name = static_cast<StringHandle>(e->item.v.ptr);
  if (!name) return 0;
  Object* found = nullptr;
  Status s = st::stream_unreadable;
  if (r.path_manager) {
    AttributeItem items[4] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, manager_of(r.table)),
                              item_obj(e->item.id, r.cache.v.obj), item_obj_out(attr::positional)};
    items[0].v.ptr = name;
    s = send(r.path_manager, sel::restore, items);
    found = items[3].v.obj;
  }
  if (failed(s) || !found) xpmlog(kTemplateMessages, 44, {text_of(r, name)});
  if (!found) return 0;
  AttributeItem attach[3] = {item_of(attr::positional, ty::handle), item_obj(attr::positional, found), item_flag(attr::tmpl_link, 1)};
  attach[0].v.ptr = name;
  return send(r.self, sel::set_obj, attach);
}

Status read_attribute(SectionReader& r, ElementEntry* e) {
  Status s = yolrspb(r.cursor, &e->item, r.pool, r.table, r.path_manager, nullptr, &e->inline_area.nested);
  if (s != 0 || e->item.type != ty::handle) return s;
  return r.cursor->read_i32(&e->inline_area.kind);
}

Status read_attributes(SectionReader& r) {
  int32_t count = 0;
  if (Status s = take_count(r, kAttributes, &count); s != 0) return s;
  r.d->attribute_count += count;
  ElementEntry** tail = &r.d->attribute_list;  // stream order, in front of the list
  for (int32_t i = 0; i < count; ++i) {
    Status s = 0;
    ElementEntry* e = new_entry(r, &s);
    if (!e) return s;
    if ((s = read_attribute(r, e)) != 0) {
      drop_entry(r, e);
      return s;
    }
    e->next = *tail;
    *tail = e;
    tail = &e->next;
    if (e->item.type != ty::handle) continue;
    const auto h = static_cast<StringHandle>(e->item.v.ptr);
    if (e->item.id == attr::parent) r.parent_name = h;
    if (e->item.id == attr::name) r.d->name = h;
    if (e->inline_area.kind == tkind::names_template && failed(s = restore_named(r, e))) return s;
  }
  return 0;
}

// ---- 623 ----
Status read_extras(SectionReader& r) {
  int32_t count = 0;
  if (Status s = take_count(r, kExtras, &count); s != 0) return s;
  ElementEntry** tail = &r.d->extra_list;
  for (int32_t i = 0; i < count; ++i) {
    Status s = 0;
    ElementEntry* e = new_entry(r, &s);
    if (!e) return s;
    if ((s = yolrspb(r.cursor, &e->item, r.pool, r.table, r.path_manager, nullptr, nullptr)) != 0) {
      drop_entry(r, e);
      return s;
    }
    e->next = *tail;
    *tail = e;
    tail = &e->next;
  }
  return 0;
}

// ---- 144 ----
Status new_child(SectionReader& r, const char* class_name, Object** child) {
  Object* factory = xobinit(r.pool ? r.pool->owner : nullptr);
  if (!factory) return st::class_not_found;
  AttributeItem items[5] = {item_text(attr::class_package, "TEMPLATE"), item_text(attr::class_name, class_name),
                            item_obj_out(attr::result_object), item_ptr(attr::pool, r.pool),
                            item_obj(attr::string_manager, manager_of(r.table))};
  Status s = send(factory, sel::new_inst, std::span(items, 5));
  *child = items[2].v.obj;
  return failed(s) ? s : (*child ? 0 : st::class_not_found);
}

Status restore_child(SectionReader& r, Object* child) {
  AttributeItem items[4] = {item_ptr(attr::positional, r.cursor), item_ptr(attr::positional, r.table), item_obj(attr::positional, r.path_manager),
                            item_obj(attr::positional, r.cache.v.obj)};
  return send(child, sel::restore_yourself, items);
}

// One object entry: its name, link flag and class code, then the object. The
// entry joins the list as soon as the object exists, so that a failure in the
// object's own reading still leaves it with the element (and deleted by it).
Status read_object(SectionReader& r, ElementEntry* e) {
  Status s = yolrspb(r.cursor, &e->item, r.pool, r.table, r.path_manager, nullptr, nullptr);
  int16_t link = 0, code = 0;
  if (s == 0) s = r.cursor->read_i16(&link);
  if (s == 0) s = r.cursor->read_i16(&code);
  if (s == 0 && e->item.type != ty::handle) s = damaged();
  if (s != 0) {
    pool_free(r.pool, e);
    return s;
  }
  e->mark = link;
  Object* object = nullptr;
  if (code < 0) {
    const char* class_name = template_child_class(code);
    if (!class_name) {
      pool_free(r.pool, e);
      return damaged();
    }
    s = new_child(r, class_name, &object);
  } else {
    s = yolrsob(r.cursor, r.pool, &object, r.table, r.path_manager, r.cache.v.obj);
  }
  if (object) {
    template_attach(e, object);
    e->capacity = kOwnedObject;
    e->next = r.d->object_list;
    r.d->object_list = e;
  }
  if (s == 0 && object && code < 0) s = restore_child(r, object);
  if (!object) pool_free(r.pool, e);
  return s;
}

Status read_objects(SectionReader& r) {
  int32_t count = 0;
  if (Status s = take_count(r, kObjects, &count); s != 0) return s;
  r.d->object_count += count;
  for (int32_t i = 0; i < count; ++i) {
    Status s = 0;
    ElementEntry* e = new_entry(r, &s);
    if (!e) return s;
    if ((s = read_object(r, e)) != 0) return s;
  }
  return 0;
}

Status read_tag(SectionReader& r, int16_t tag) {
  switch (tag) {
    case attr::flags:
      return read_area(r, r.d->flags);
    case attr::set_mask: {
      Status s = read_area(r, r.d->set_mask);
      return s != 0 ? s : send_set_attrs(r.self, item_ptr(-attr::set_mask, r.d->set_mask));
    }
    case attr::declarations:
      return read_declarations(r);
    case attr::first_list:
      return read_list(r, &r.d->first_list, attr::first_list_attr);
    case attr::second_list:
      return read_list(r, &r.d->second_list, attr::second_list_attr);
    case attr::counts:
      return read_counts(r);
    case attr::attributes:
      return read_attributes(r);
    case attr::extra_items:
      return read_extras(r);
    case attr::tmpl_objects:
      return read_objects(r);
    default:
      r.unknown_tag = true;
      return st::stream_unreadable;
  }
}

// ---- End of the section ----
void forget_parent(TemplateData* d, ElementEntry* entry) {
  d->parent = nullptr;
  if (entry) obj_ref_unlink(&entry->inline_area.reference);
}

// Follows the parent links with the visiting marks set; true when the chain
// comes back to an element already passed.
bool parent_cycle(TemplateData* d) {
  bool cycle = false;
  d->visiting = 1;
  int32_t level = 0;
  for (Object* p = d->parent; p && !cycle; p = template_data(p)->parent) {
    TemplateData* pd = template_data(p);
    cycle = pd->visiting != 0 || ++level >= kMaxChain;
    pd->visiting = 1;
  }
  for (TemplateData* m = d; m && m->visiting; m = m->parent ? template_data(m->parent) : nullptr) m->visiting = 0;
  return cycle;
}

void link_parent(SectionReader& r) {
  TemplateData* d = r.d;
  if (!r.parent_name) return;
  ElementEntry* entry = template_find_object(d, r.parent_name);
  d->parent = entry ? entry->inline_area.reference.object : nullptr;
  if (d->parent && d->parent->cls != r.self->cls) {
    xpmlog(kTemplateMessages, 48, {text_of(r, r.parent_name)});
    forget_parent(d, entry);
  }
  if (d->parent && parent_cycle(d)) {
    xpmlog(kTemplateMessages, 190, {text_of(r, d->name)});
    forget_parent(d, entry);
  }
  if (!d->parent) xpmlog(kTemplateMessages, 186, {text_of(r, r.parent_name)});
}

// Own entries first, then each parent's: the first entry of a key stays.
Status build_index(Object* self, IndexNode** root, bool objects) {
  const TemplateData* level = template_data(self);
  for (int32_t depth = 0; level && depth < kMaxChain; ++depth) {
    for (ElementEntry* e = objects ? level->object_list : level->attribute_list; e; e = e->next) {
      const uint32_t key =
          objects ? template_name_key(static_cast<StringHandle>(e->item.v.ptr)) : static_cast<uint32_t>(e->item.id);
      if (Status s = template_index_insert(self, root, key, e, false); failed(s)) return s;
    }
    level = level->parent ? template_data(level->parent) : nullptr;
  }
  return 0;
}

Status end_of_section(SectionReader& r) {
  link_parent(r);
  Status s = build_index(r.self, &r.d->attribute_index, false);
  if (!failed(s)) s = build_index(r.self, &r.d->object_index, true);
  return s;
}
}  // namespace

Status template_restore_yourself(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                 AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2 || !items[0].v.ptr) return template_read_failure(st::bad_item);
  SectionReader r{self,
                  template_data(self),
                  template_pool(self),
                  static_cast<TaggedCursor*>(items[0].v.ptr),
                  static_cast<StringTable*>(items[1].v.ptr),
                  count > 2 ? items[2].v.obj : nullptr,
                  count > 3 ? items[3] : item_obj(attr::positional, nullptr)};
  Status s = read_tagged_object(*r.cursor, [&](int16_t tag) {
    const Status t = read_tag(r, tag);
    return failed(t) ? t : Status{0};
  });
  if (s != 0 && !r.unknown_tag) return template_read_failure(s);
  Status end = end_of_section(r);
  if (failed(end)) return template_read_failure(end);
  return r.unknown_tag ? st::stream_unreadable : 0;
}
