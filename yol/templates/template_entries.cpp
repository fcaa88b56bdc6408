// The typed attributes of a template element: entries kept in a list (the
// element's own) and found through a balanced index by id (own and, after a
// restore, inherited), and the two methods that set and get them.
#include <cstdlib>
#include <cstring>

#include "host/core/log.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "yol/templates/template_internal.h"

namespace {
constexpr int32_t kItemSize = static_cast<int32_t>(sizeof(AttributeItem));

bool counted_type(uint16_t type) { return type >= 20 && type <= 37; }

// The byte size of a counted value: its length times the size of its elements.
int64_t counted_bytes(uint16_t type, uint16_t length) {
  int64_t element = 1;
  switch (type) {
    case 22:
      element = 2;
      break;
    case 23:
      element = 4;
      break;
    case 24:
    case 25:
    case 26:
      element = 8;
      break;
    case ty::list:
      element = kItemSize;
      break;
    default:
      break;
  }
  return element * length;
}

bool inline_value(const ElementEntry* e) {
  const auto* p = static_cast<const void*>(e->item.p.ptr);
  return p == static_cast<const void*>(&e->inline_area);
}

void drop_buffer(Object* element, ElementEntry* e) {
  if (e->capacity > 0 && e->item.p.ptr && !inline_value(e)) pool_free(template_pool(element), e->item.p.ptr);
  e->capacity = 0;
}

// Copies a counted value into the inline area or the entry's separate buffer
// (kept while it is large enough); the old buffer goes only after the copy, in
// case the value came from it.
Status store_counted(Object* element, ElementEntry* e, const AttributeItem& it) {
  const void* source = it.p.ptr;
  const uint16_t length = source ? it.v.counted.len : 0;
  const int64_t size = counted_bytes(it.type, length);
  void* old = e->capacity > 0 && !inline_value(e) ? e->item.p.ptr : nullptr;
  void* dest = &e->inline_area;
  int32_t capacity = 0;
  if (size > kInlineSize) {
    if (old && e->capacity >= size) {
      dest = old;
      capacity = e->capacity;
      old = nullptr;
    } else {
      if (!(dest = pool_alloc(template_pool(element), size, 2))) return st::out_of_memory;
      capacity = static_cast<int32_t>(size);
    }
  }
  if (size > 0) std::memmove(dest, source, static_cast<size_t>(size));
  if (old) pool_free(template_pool(element), old);
  e->capacity = capacity;
  e->item.type = it.type;
  e->item.status = it.status;
  e->item.v.i64 = 0;
  e->item.v.counted.cap = static_cast<uint16_t>(capacity > 0xFFFF ? 0xFFFF : capacity);
  e->item.v.counted.len = length;
  e->item.p.ptr = dest;
  return 0;
}

Status store_value(Object* element, ElementEntry* e, const AttributeItem& it) {
  if (counted_type(it.type)) return store_counted(element, e, it);
  drop_buffer(element, e);
  if (it.type == kContinueList && it.v.counted.len == 1 && it.p.items) {
    const AttributeItem one = *it.p.items;
    e->item = it;
    e->inline_area.nested = one;
    e->item.p.items = &e->inline_area.nested;
    return 0;
  }
  e->item = it;
  return 0;
}

ElementEntry* own_attribute(const TemplateData* d, int32_t id) {
  for (ElementEntry* e = d->attribute_list; e; e = e->next)
    if (e->item.id == id) return e;
  return nullptr;
}

// Takes back the entry set_one has just put at the head of the list.
void forget_fresh(Object* self, TemplateData* d, ElementEntry* e) {
  d->attribute_list = e->next;
  --d->attribute_count;
  drop_buffer(self, e);
  pool_free(template_pool(self), e);
}

// Sets one attribute; *last becomes the entry it made or changed.
Status set_one(Object* self, TemplateData* d, const AttributeItem& it, ElementEntry** last) {
  const int32_t id = std::abs(static_cast<int32_t>(it.id));
  if (id == attr::tmpl_kind && *last && (*last)->item.type == ty::handle) {
    (*last)->inline_area.kind = it.v.i32;
    return 0;
  }
  if (it.type == ty::flag) {
    template_flag(self->cls, d->flags, d->set_mask, id, it.p.flag);
    return 0;
  }
  ElementEntry* e = own_attribute(d, id);
  const bool fresh = e == nullptr;
  if (fresh) {
    if (!(e = template_new_entry(self))) return st::out_of_memory;
    e->next = d->attribute_list;
    d->attribute_list = e;
    ++d->attribute_count;
  }
  Status s = store_value(self, e, it);
  e->item.id = static_cast<int16_t>(id);
  // A new entry counts only once the index finds it: one the index could not
  // take goes again, or a later set would change it where no get looks.
  if (!failed(s) && fresh) s = template_index_insert(self, &d->attribute_index, static_cast<uint32_t>(id), e, true);
  if (failed(s)) {
    if (fresh) forget_fresh(self, d, e);
    return s;
  }
  e->mark = it.id < 0 ? 1 : 0;
  *last = e;
  if (id == attr::name && it.type == ty::handle) d->name = static_cast<StringHandle>(it.v.ptr);
  return 0;
}

void get_one(Object* self, TemplateData* d, AttributeItem& it, bool* missing) {
  if (it.type == ty::flag) {
    const int32_t bit = template_flag(self->cls, d->flags, d->set_mask, it.id, -1);
    if (bit >= 0) it.p.flag = bit != 0 ? 1 : 0;
    return;
  }
  if (const ElementEntry* e = template_find_attribute(d, it.id)) {
    it = e->item;
    it.status = 0;
    return;
  }
  std::memset(&it.v, 0, sizeof it.v + sizeof it.p);
  it.status = st::attr_not_set;
  if (!*missing) wrmksub({self->cls->layout->name, template_attribute_name(it.id)});
  *missing = true;
}

TreeNode* tree_of(IndexNode* n) { return n ? &n->tree : nullptr; }
IndexNode* node_of(TreeNode* t) { return reinterpret_cast<IndexNode*>(t); }

void free_nodes(Pool* pool, TreeNode* t) {
  if (!t) return;
  free_nodes(pool, t->left);
  free_nodes(pool, t->right);
  pool_free(pool, node_of(t));
}
}  // namespace

Pool* template_pool(Object* element) { return element ? element->pool : nullptr; }

ElementEntry* template_new_entry(Object* element) {
  return static_cast<ElementEntry*>(pool_alloc(template_pool(element), sizeof(ElementEntry), 2));
}

Status template_index_insert(Object* element, IndexNode** root, uint32_t key, ElementEntry* entry, bool replace) {
  TemplateData* d = template_data(element);
  IndexNode* node = d->spare;
  if (!node && !(node = static_cast<IndexNode*>(pool_alloc(template_pool(element), sizeof(IndexNode), 2))))
    return st::out_of_memory;
  d->spare = nullptr;
  std::memset(node, 0, sizeof *node);
  node->key = key;
  node->entry = entry;
  TreeNode* top = tree_of(*root);
  TreeNode* found = yolbdf(&top, &node->tree, 0, static_cast<int32_t>(offsetof(IndexNode, key)));
  *root = node_of(top);
  if (found == &node->tree) return 0;
  d->spare = node;
  if (!found) return st::out_of_memory;  // a damaged tree takes nothing more
  if (replace) node_of(found)->entry = entry;
  return 0;
}

IndexNode* template_index_find(IndexNode* root, uint32_t key) {
  TreeNode* t = tree_of(root);
  while (t) {
    IndexNode* n = node_of(t);
    if (n->key == key) return n;
    t = key < n->key ? t->left : t->right;
  }
  return nullptr;
}

int32_t template_index_count(const IndexNode* root) {
  if (!root) return 0;
  return 1 + template_index_count(node_of(root->tree.left)) + template_index_count(node_of(root->tree.right));
}

void template_index_free(Pool* pool, IndexNode** root) {
  free_nodes(pool, tree_of(*root));
  *root = nullptr;
}

ElementEntry* template_find_attribute(const TemplateData* data, int32_t id) {
  if (!data) return nullptr;
  const IndexNode* n = template_index_find(data->attribute_index, static_cast<uint32_t>(id));
  return n ? n->entry : nullptr;
}

Status template_set_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  ElementEntry* last = nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (Status s = set_one(self, d, items[i], &last); failed(s)) return s;
  return Status{0};
}

Status template_get_attrs(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  TemplateData* d = template_data(self);
  bool missing = false;
  for (AttributeItem& it : Items(count, items)) get_one(self, d, it, &missing);
  return missing ? st::attr_not_set : Status{0};
}
