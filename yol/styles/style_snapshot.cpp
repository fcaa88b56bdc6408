// Style element snapshots: what an element holds (its attribute records, its
// lists and its indexes) kept aside so that attributes set on it for a while
// can be taken back, leaving the element as it was. A caller that lends an
// element to someone else's style for a time (the report client lends each
// destination's "Body") takes a snapshot first and puts it back afterwards.
//
// Records set since the snapshot are unlinked, not freed: they stay the
// element's own (freed with it), since another element's index may have taken
// one in the meantime. Index nodes made since are freed: only the element's
// own trees hold them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/core/pools.h"
#include "yol/styles/style_internal.h"

namespace {
constexpr int32_t kSnapshotLongestList = 1 << 20;
}  // namespace

struct SnapshotRecord {
  StyleAttribute* at;
  StyleAttribute value;  // with a copy of its tree, owned by the snapshot
};

struct SnapshotNode {
  StyleIndexNode* at;
  StyleIndexNode value;
};

struct StyleSnapshot {
  Pool* pool;            // the caller's: the snapshot may outlive the element
  ObjectRef element;     // cleared when the element dies
  ObjectRef index_owner;
  StyleAttribute* static_list;
  StyleAttribute* dynamic_list;
  StyleAttribute* saved_own;
  int32_t static_count;
  TreeNode* id_index;
  TreeNode* name_index;
  StyleIndexNode* spare;
  SnapshotRecord* records;
  int32_t record_count;
  SnapshotNode* nodes;
  int32_t node_count;
};

namespace {
int32_t list_length(const StyleAttribute* r) {
  int32_t n = 0;
  for (; r && n < kSnapshotLongestList; r = r->next) ++n;
  return n;
}

// Every node of both indexes, names sharing a key included.
std::vector<StyleIndexNode*> index_nodes(const StyleData* d) {
  std::vector<StyleIndexNode*> all;
  auto take = [&](StyleIndexNode* n) -> Status {
    for (int32_t i = 0; n && i < kSnapshotLongestList; n = n->same_key, ++i) all.push_back(n);
    return 0;
  };
  style_walk(d->id_index, take);
  style_walk(d->name_index, take);
  return all;
}

// Records hold their own compiled trees; the snapshot keeps copies in the
// element's pool, so that they can be handed back without allocating.
void release_trees(StyleSnapshot* s) {
  for (int32_t i = 0; i < s->record_count; ++i) style_release_tree(&s->records[i].value);
}

void free_snapshot(StyleSnapshot* s) {
  if (s->element.object) release_trees(s);
  obj_ref_unlink(&s->element);
  obj_ref_unlink(&s->index_owner);
  Pool* pool = s->pool;
  if (s->records) pool_free(pool, s->records);
  if (s->nodes) pool_free(pool, s->nodes);
  pool_free(pool, s);
}

Status save_records(Object* element, StyleSnapshot* s, StyleAttribute* list, int32_t* at) {
  for (int32_t n = 0; list && n < kSnapshotLongestList; list = list->next, ++n) {
    SnapshotRecord& r = s->records[(*at)++];
    r.at = list;
    r.value = *list;
    if (style_owns_tree(list)) {
      ExprNode* copy = nullptr;
      const ExprNode* tree = list->value.function.expression;
      if (tree && failed(xowrcpyt(template_pool(element), tree, &copy))) return st::out_of_memory;
      r.value.value.function.expression = copy;
    }
    s->record_count = *at;
  }
  return 0;
}

Status fill(Object* element, StyleData* d, StyleSnapshot* s) {
  s->static_list = d->static_list;
  s->dynamic_list = d->dynamic_list;
  s->saved_own = d->saved_own;
  s->static_count = d->static_count;
  s->id_index = d->id_index;
  s->name_index = d->name_index;
  s->spare = d->spare;
  if (d->index_owner.object) obj_ref_link(&s->index_owner, d->index_owner.object);
  const int32_t records = list_length(d->static_list) + list_length(d->dynamic_list);
  if (records > 0) {
    s->records = static_cast<SnapshotRecord*>(pool_alloc(s->pool, int64_t{records} * int64_t{sizeof(SnapshotRecord)}));
    if (!s->records) return st::out_of_memory;
    int32_t at = 0;
    if (Status st = save_records(element, s, d->static_list, &at); failed(st)) return st;
    if (Status st = save_records(element, s, d->dynamic_list, &at); failed(st)) return st;
  }
  const std::vector<StyleIndexNode*> nodes = index_nodes(d);
  if (!nodes.empty()) {
    const int64_t size = static_cast<int64_t>(nodes.size()) * int64_t{sizeof(SnapshotNode)};
    s->nodes = static_cast<SnapshotNode*>(pool_alloc(s->pool, size));
    if (!s->nodes) return st::out_of_memory;
    for (StyleIndexNode* n : nodes) s->nodes[s->node_count++] = {n, *n};
  }
  return 0;
}

// Index nodes made since the snapshot go back to the element's pool.
void free_new_nodes(Object* element, StyleData* d, const StyleSnapshot* s) {
  std::vector<StyleIndexNode*> now = index_nodes(d);
  if (d->spare) now.push_back(d->spare);
  auto kept = [&](StyleIndexNode* n) {
    if (n == s->spare) return true;
    for (int32_t i = 0; i < s->node_count; ++i)
      if (s->nodes[i].at == n) return true;
    return false;
  };
  for (StyleIndexNode* n : now)
    if (!kept(n)) pool_free(template_pool(element), n);
}

void put_back(Object* element, StyleData* d, StyleSnapshot* s) {
  free_new_nodes(element, d, s);
  for (int32_t i = 0; i < s->node_count; ++i) *s->nodes[i].at = s->nodes[i].value;
  for (int32_t i = 0; i < s->record_count; ++i) {
    StyleAttribute* r = s->records[i].at;
    style_release_tree(r);
    StyleAttribute* scratch = r->scratch;
    *r = s->records[i].value;
    r->scratch = scratch;
  }
  s->record_count = 0;  // the trees are the records' again
  d->static_list = s->static_list;
  d->dynamic_list = s->dynamic_list;
  d->saved_own = s->saved_own;
  d->static_count = s->static_count;
  d->id_index = s->id_index;
  d->name_index = s->name_index;
  d->spare = s->spare;
  obj_ref_unlink(&d->index_owner);
  if (s->index_owner.object) obj_ref_link(&d->index_owner, s->index_owner.object);
}
}  // namespace

Status yolssnp(Object* element, Pool* pool, StyleSnapshot** out) {
  if (!out) return st::bad_item;
  *out = nullptr;
  StyleData* d = style_data(element);
  if (!d || !pool) return st::bad_item;
  auto* s = static_cast<StyleSnapshot*>(pool_alloc(pool, sizeof(StyleSnapshot)));
  if (!s) return st::out_of_memory;
  std::memset(s, 0, sizeof *s);
  s->pool = pool;
  obj_ref_link(&s->element, element);
  if (Status st = fill(element, d, s); failed(st)) {
    free_snapshot(s);
    return st;
  }
  *out = s;
  return 0;
}

void yolsrsp(StyleSnapshot* snapshot, int32_t restore) {
  if (!snapshot) return;
  Object* element = snapshot->element.object;
  StyleData* d = element ? style_data(element) : nullptr;
  if (restore && d) put_back(element, d, snapshot);
  free_snapshot(snapshot);
}
