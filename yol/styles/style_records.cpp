// TEMPLATE.STYLE: attributes set from records (set_style) and from texts
// (set_property), styles merged into a style, and the style's delete.
#include <cstring>
#include <string>

#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "hostcm/strings.h"
#include "yol/include/control_blocks.h"
#include "yol/styles/style_internal.h"
#include "yol/core/shared_templates.h"
#include "yol/core/tracing.h"

// One pool allocation holds this header and, directly behind it, `count` records. Records are
// never freed singly: a block goes as a whole in style_delete, so pointers to records from lists
// and index nodes stay good until then.
struct StyleBlock {
  StyleBlock* next;
  int32_t count;
  int32_t reserved;
  StyleAttribute* records() { return reinterpret_cast<StyleAttribute*>(this + 1); }
};
// records() starts right behind the header, so a header size that is no multiple of the record's
// alignment would misalign every record.
static_assert(sizeof(StyleBlock) % alignof(StyleAttribute) == 0);

namespace {
bool has_tree(const StyleAttribute* r) {
  return r->type == stytype::function &&
         (r->value.function.sub_kind == stysub::resolve || r->value.function.sub_kind == stysub::expression);
}

void free_tree(StyleAttribute* r) {
  if (!has_tree(r)) return;
  xowrfret(r->value.function.expression);
  r->value.function.expression = nullptr;
}

// The record's value, with a compiled expression of its own: the copy owns its
// tree, so that the source may go first.
void copy_owned(Object* style, StyleAttribute* into, const StyleAttribute* from) {
  into->type = from->type;
  into->local = from->local;
  into->value = from->value;
  if (has_tree(from) && from->value.function.expression) {
    ExprNode* copy = nullptr;
    // The plain copy of the value above left both records pointing at one tree. A failed copy must
    // therefore end as null, or the same tree would be freed twice; an expression left without its
    // tree is marked invalid.
    if (failed(xowrcpyt(template_pool(style), from->value.function.expression, &copy))) copy = nullptr;
    into->value.function.expression = copy;
    if (!copy && from->value.function.sub_kind == stysub::expression) into->invalid = 1;
  }
}

// The id of `b` decides: with one, names are ignored; without one, only a record that has no id
// either can match, by name.
bool same_attribute(const StyleAttribute* a, const StyleAttribute* b) {
  if (b->id) return a->id == b->id;
  return !a->id && style_same_name(a->name, b->name);
}

StyleAttribute* find_in(StyleAttribute* list, const StyleAttribute* like) {
  // The limit of 1,048,576 steps ends the search even if the list runs in a circle.
  for (int32_t n = 0; list && n < 1 << 20; list = list->next, ++n)
    if (same_attribute(list, like)) return list;
  return nullptr;
}
}  // namespace

// The copies leave the other element as it was.
Status style_own_indexes(Object* style) {
  StyleData* d = style_data(style);
  if (!d || !d->index_owner.object || d->id_index || d->name_index) return 0;
  const StyleData* h = style_data(d->index_owner.object);
  // The owner may itself borrow its indexes, so the chain is followed, at most 64 links further,
  // to the first element that has a tree of its own.
  for (int32_t i = 0; h && !h->id_index && !h->name_index && h->index_owner.object && i < 64; ++i)
    h = style_data(h->index_owner.object);
  obj_ref_unlink(&d->index_owner);
  if (!h) return 0;
  auto copy = [&](StyleIndexNode* n) -> Status {
    // Records with the same key hang off one tree node, so each chain is followed too. Only nodes
    // are made here; they point at the other element's records.
    for (; n; n = n->same_key)
      if (n->record && !style_index_insert(style, n->record, false)) return st::out_of_memory;
    return 0;
  };
  Status s = style_walk(h->id_index, copy);
  return failed(s) ? s : style_walk(h->name_index, copy);
}

namespace {
Status store_dynamic(Object* style, StyleData* d, const StyleAttribute* r) {
  // A known attribute is overwritten in place, so the record keeps its address and its position in
  // the list.
  if (StyleAttribute* old = find_in(d->dynamic_list, r)) {
    style_copy_value(style, old, r);
    return 0;
  }
  StyleAttribute* fresh = style_new_records(style, 1);
  if (!fresh) return st::out_of_memory;
  *fresh = *r;
  // The structure copy also brought the source's marks and scratch pointer, which mean nothing for
  // the new record.
  fresh->chain_mark = fresh->own_mark = 0;
  fresh->scratch = nullptr;
  copy_owned(style, fresh, r);
  fresh->next = d->dynamic_list;
  d->dynamic_list = fresh;
  return 0;
}

Status store_static(Object* style, StyleData* d, const StyleAttribute* r) {
  if (StyleAttribute* old = find_in(d->static_list, r)) {
    style_copy_value(style, old, r);
    return 0;
  }
  // This has to come before the insert: once the style has a tree, style_own_indexes returns at
  // once and the borrowed entries would never be taken over.
  if (Status s = style_own_indexes(style); failed(s)) return s;
  StyleAttribute* fresh = style_new_records(style, 1);
  if (!fresh) return st::out_of_memory;
  *fresh = *r;
  fresh->chain_mark = fresh->own_mark = 0;
  fresh->scratch = nullptr;
  copy_owned(style, fresh, r);
  fresh->next = d->static_list;
  d->static_list = fresh;
  ++d->static_count;
  return style_index_insert(style, fresh, true) ? 0 : st::out_of_memory;
}

// Frees the nodes but not the records they point at. Since nodes are freed during the walk,
// style_walk must have read a node's links before handing it over.
void free_index(Pool* pool, TreeNode** root) {
  style_walk(*root, [&](StyleIndexNode* n) -> Status {
    for (StyleIndexNode* c = n->same_key; c;) {
      StyleIndexNode* next = c->same_key;
      pool_free(pool, c);
      c = next;
    }
    pool_free(pool, n);
    return 0;
  });
  *root = nullptr;
}
}  // namespace

StyleAttribute* style_new_records(Object* style, int32_t count) {
  StyleData* d = style_data(style);
  // Callers get null both for a count outside 1 to 1,048,576 and when memory runs out.
  if (!d || count <= 0 || count > (1 << 20)) return nullptr;
  const int64_t size = static_cast<int64_t>(sizeof(StyleBlock)) + int64_t{count} * int64_t{sizeof(StyleAttribute)};
  auto* b = static_cast<StyleBlock*>(pool_alloc(template_pool(style), size, poolflag::zero));
  if (!b) return nullptr;
  b->count = count;
  b->next = d->blocks;
  d->blocks = b;
  return b->records();
}

bool style_owns_tree(const StyleAttribute* record) { return has_tree(record); }

void style_release_tree(StyleAttribute* record) { free_tree(record); }

void style_copy_value(Object* style, StyleAttribute* into, const StyleAttribute* from) {
  // Copying a record onto itself would free its tree first and then copy from the freed one.
  if (into == from) return;
  free_tree(into);
  // These two belong to the destination: taking the source's `next` would tie this list to the
  // source's.
  StyleAttribute* next = into->next;
  StyleAttribute* scratch = into->scratch;
  *into = *from;
  into->next = next;
  into->scratch = scratch;
  into->chain_mark = into->own_mark = 0;
  copy_owned(style, into, from);
}

Status style_store(Object* style, const StyleAttribute* record) {
  StyleData* d = style_data(style);
  // A record with neither id nor name could never be found again; it is skipped and counts as
  // success.
  if (!d || !record || (!record->id && !record->name)) return 0;
  return style_is_dynamic(record) ? store_dynamic(style, d, record) : store_static(style, d, record);
}

Status style_set_style(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                       Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = 0;
  for (int32_t i = 0; i < count && !failed(s); ++i)
    s = style_store(self, static_cast<const StyleAttribute*>(items[i].v.ptr));
  trace.exit();
  return s;
}

Status style_set_property(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  Status s = 0;
  Object* manager = style_string_manager(self);
  for (int32_t i = 0; i < count && !failed(s); ++i) {
    // An item that is not text is handled as an empty text, not refused.
    const std::string_view given = items[i].type == ty::text ? items[i].text_view() : std::string_view();
    const int32_t n = size32(given.size());
    char* text = static_cast<char*>(pool_alloc(template_pool(self), n + 1, poolflag::zero));
    if (!text) {
      s = st::out_of_memory;
      break;
    }
    // Parsing works on an upper-case copy, so the caller's text stays unchanged; the extra zeroed
    // byte ends it.
    style_upper(given.data(), text, n);
    StyleAttribute record{};
    record.id = items[i].id;
    // A text that is not understood is still stored, with the record marked invalid.
    record.invalid = static_cast<uint8_t>(style_parse_text(manager, &record, text, n));
    AttributeItem one = item_ptr(attr::positional, &record);
    one.type = ty::v64;
    s = send(self, sel::set_style, one);
    pool_free(template_pool(self), text);
  }
  trace_method_line(self, context, selector, "Exited.");  // no "Entered." line for set_property
  return s;
}

Status style_merge(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                   Callable*) {
  TraceGuard trace(self, context, selector);
  StyleData* d = style_data(self);
  // The mode applies to the styles after it in the items: for style A, mode 1, style B, A is
  // merged with 2 and B with 1.
  int32_t mode = 2;
  for (int32_t i = 0; d && i < count; ++i) {
    if (items[i].id == attr::merge_mode) {
      mode = items[i].v.i32;
      continue;
    }
    Object* other = items[i].type == ty::object ? items[i].v.obj : nullptr;
    if (!other || other == self || !style_data(other)) continue;
    // style_inherit is given only this style, so the source has to be linked here before each
    // call; the last one stays linked afterwards.
    obj_ref_unlink(&d->from_element);
    obj_ref_link(&d->from_element, other);
    style_inherit(self, self, self, mode);
  }
  trace.exit();
  return 0;
}

// Releases the records, indexes and references the style holds. Its elements
// (read with it from its stream) go with the template base's delete; the
// parent and templates restored by name belong to the restore cache that hands
// them out, and are never deleted here.
Status style_delete(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                    Callable*) {
  TraceGuard trace(self, context, selector);
  // A style shared by several destinations goes with its last holder.
  Object* shared_strings = nullptr;
  // While other holders remain, nothing is released and the parent's delete is not called.
  if (shared_template_release(self, &shared_strings)) return 0;
  StyleData* d = style_data(self);
  if (d) {
    Pool* pool = template_pool(self);
    obj_ref_unlink(&d->from_element);
    obj_ref_unlink(&d->index_owner);
    free_index(pool, &d->id_index);
    free_index(pool, &d->name_index);
    if (d->spare) pool_free(pool, d->spare);
    d->spare = nullptr;
    for (StyleBlock* b = d->blocks; b;) {
      StyleBlock* next = b->next;
      // Going by blocks instead of lists also reaches records that have been unlinked from their
      // list.
      for (int32_t i = 0; i < b->count; ++i) free_tree(&b->records()[i]);
      pool_free(pool, b);
      b = next;
    }
    d->blocks = nullptr;
    d->static_list = d->dynamic_list = d->saved_own = nullptr;
  }
  trace.exit();
  // The parent's delete comes last, because the steps above still need the style's data and pool.
  const Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  if (shared_strings) host_delete(shared_strings);
  return s;
}
