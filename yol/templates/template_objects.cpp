// Objects attached to a template element by name: entries of type 66 whose
// reference cell sits on the attached object's chain of references (so that
// deleting the object clears the entry), found through a balanced index keyed
// by the name's text CRC. A CRC match is checked against the texts.
#include <cstring>

#include "host/core/anchor.h"
#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/include/string_services.h"
#include "yol/templates/template_internal.h"

namespace {
constexpr int16_t kLinkFlag = attr::tmpl_link;
constexpr Status kTooFewItems = st::make(0x80008021u);
// Parent chains are checked for cycles when they are made; a damaged one
// still ends here.
constexpr int32_t kMaxChain = 1024;

StringHandle entry_name(const ElementEntry* e) { return static_cast<StringHandle>(e->item.v.ptr); }

ElementEntry* own_object(const TemplateData* d, StringHandle name) {
  for (ElementEntry* e = d->object_list; e; e = e->next)
    if (template_same_name(entry_name(e), name)) return e;
  return nullptr;
}

// Two names with one CRC: the index holds one of them; the others are found
// along the lists, own first, then up the parent chain, as the index is built.
ElementEntry* find_by_walk(const TemplateData* d, StringHandle name) {
  for (int32_t level = 0; d && level < kMaxChain; ++level) {
    if (ElementEntry* e = own_object(d, name)) return e;
    d = d->parent ? template_data(d->parent) : nullptr;
  }
  return nullptr;
}

// A name item as a handle: a string, or a counted text added to the element's store.
StringHandle name_of(const TemplateData* d, const AttributeItem& it) {
  if (it.type == ty::handle) return static_cast<StringHandle>(it.v.ptr);
  if (it.type == ty::text && it.p.text && it.v.counted.len > 0)
    return yolstxt(d->string_manager, it.p.text, it.v.counted.len);
  return nullptr;
}

// The element's own entry of the name. Without a parent every entry the index
// holds is the element's own, and an own entry's key is always in the index,
// so only names that share a key with another are looked for along the list;
// a definition attaching many children stays linear.
ElementEntry* own_object_indexed(const TemplateData* d, StringHandle name) {
  if (d->parent) return own_object(d, name);
  const IndexNode* node = template_index_find(d->object_index, template_name_key(name));
  if (!node) return nullptr;
  if (node->entry && template_same_name(entry_name(node->entry), name)) return node->entry;
  return own_object(d, name);
}

Status attach_one(Object* self, TemplateData* d, const AttributeItem& name_item, Object* object, int32_t link) {
  StringHandle name = name_of(d, name_item);
  if (!name || !object) return 0;
  ElementEntry* e = own_object_indexed(d, name);
  const bool fresh = e == nullptr;
  if (fresh) {
    if (!(e = template_new_entry(self))) return st::out_of_memory;
    e->next = d->object_list;
    d->object_list = e;
    ++d->object_count;
  }
  e->mark = link;
  e->item = item_of(name_item.id, ty::handle);
  e->item.v.ptr = name;
  template_attach(e, object);
  if (!fresh) return 0;
  const uint32_t key = template_name_key(name);
  IndexNode* node = template_index_find(d->object_index, key);
  if (!node) return template_index_insert(self, &d->object_index, key, e, true);
  if (template_same_name(entry_name(node->entry), name)) node->entry = e;
  return 0;
}

Pool* session_pool(const TemplateData* d) {
  if (d->yol.session && d->yol.session->host_session && d->yol.session->host_session->pool)
    return d->yol.session->host_session->pool;
  return host_anchor()->global_pool;
}

// Left subtree, right subtree, then the node.
void collect(const IndexNode* n, Object** out, int32_t capacity, int32_t* filled) {
  if (!n) return;
  collect(reinterpret_cast<const IndexNode*>(n->tree.left), out, capacity, filled);
  collect(reinterpret_cast<const IndexNode*>(n->tree.right), out, capacity, filled);
  Object* o = n->entry ? n->entry->inline_area.reference.object : nullptr;
  if (o && *filled < capacity) out[(*filled)++] = o;
}
}  // namespace

uint32_t template_name_key(StringHandle name) { return name ? name->text_crc : 0; }

bool template_same_name(StringHandle a, StringHandle b) {
  if (a == b) return true;
  if (!a || !b || a->text_crc != b->text_crc) return false;
  if (a->page < 0 || b->page < 0) return a->page < 0 && b->page < 0 && a->key == b->key;
  EntryFields fa, fb;
  if (!string_entry_fields(a, &fa) || !string_entry_fields(b, &fb)) return false;
  return wzsteqn(fa.key_text, fa.key_length, fb.key_text, fb.key_length) == 1;
}

void template_attach(ElementEntry* entry, Object* object) {
  ObjectRef* ref = &entry->inline_area.reference;
  if (ref->object) obj_ref_unlink(ref);
  obj_ref_link(ref, object);
}

ElementEntry* template_find_object(const TemplateData* data, StringHandle name) {
  if (!data) return nullptr;
  const IndexNode* n = template_index_find(data->object_index, template_name_key(name));
  if (!n) return nullptr;
  if (n->entry && template_same_name(entry_name(n->entry), name)) return n->entry;
  return find_by_walk(data, name);
}

Status template_set_obj(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                        Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  for (int32_t i = 0; i + 1 < count;) {
    const AttributeItem& name = items[i];
    Object* object = items[i + 1].type == ty::object ? items[i + 1].v.obj : nullptr;
    i += 2;
    int32_t link = 0;
    if (i < count && items[i].id == kLinkFlag) link = items[i++].p.flag;
    if (Status s = attach_one(self, d, name, object, link); failed(s)) return s;
  }
  return Status{0};
}

Status template_export_obj(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                           Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 2) {
    wrmksub({self->cls->layout->name, template_attribute_name(selector)});
    return kTooFewItems;
  }
  TemplateData* d = template_data(self);
  for (int32_t i = 0; i + 1 < count; i += 2) {
    StringHandle name = name_of(d, items[i]);
    const ElementEntry* e = name ? template_find_object(d, name) : nullptr;
    items[i + 1] = item_obj(attr::positional, e ? e->inline_area.reference.object : nullptr);
  }
  return Status{0};
}

Status template_object_list(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                            Callable*) {
  TraceGuard trace(self, context, selector);
  if (count < 1) return st::bad_item;
  TemplateData* d = template_data(self);
  items[0] = item_of(attr::positional, 26);
  int32_t nodes = template_index_count(d->object_index);
  if (nodes > 0xFFFF) nodes = 0xFFFF;
  if (nodes == 0) return Status{0};
  auto* array = static_cast<Object**>(pool_alloc(session_pool(d), int64_t{nodes} * int64_t{sizeof(Object*)}, 0x2004));
  if (!array) return st::out_of_memory;
  int32_t filled = 0;
  collect(d->object_index, array, nodes, &filled);
  items[0].v.counted.len = static_cast<uint16_t>(filled);
  items[0].p.ptr = filled > 0 ? array : nullptr;
  if (filled == 0) pool_free(session_pool(d), array);
  return Status{0};
}
