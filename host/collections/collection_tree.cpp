// COLLECTION.TREE: see host/collections/collection_tree.h.
#include "host/collections/collection_tree.h"

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"

namespace {
// Takes a node out of its parent's list; false when it hangs nowhere.
bool unlink(Object* node) {
  TreeData* d = tree_data(node);
  TreeData* p = tree_data(d->parent);
  if (!p) return false;
  Object* before = nullptr;
  // Siblings are linked forwards only, so the predecessor has to be searched for. Taking B out of
  // A, B, C finds A and links it to C; for the first child there is no predecessor and the head
  // moves instead.
  for (Object* c = p->first_child; c && c != node; c = tree_data(c)->next) before = c;
  if (before) tree_data(before)->next = d->next;
  else if (p->first_child == node) p->first_child = d->next;
  if (p->last_child == node) p->last_child = before;
  --p->child_count;
  // Cleared links make the node a root, so a second unlink answers false.
  d->parent = nullptr;
  d->next = nullptr;
  return true;
}

// Puts a node into a parent's list at a 1-based position (past the end: last).
void link(Object* parent, Object* node, int32_t position) {
  TreeData* p = tree_data(parent);
  TreeData* d = tree_data(node);
  d->parent = parent;
  // With three children, position 3 puts the node before the present third child, while 4 or -1
  // appends it.
  if (position < 1 || position > p->child_count) {
    d->next = nullptr;
    if (p->last_child) tree_data(p->last_child)->next = node;
    else p->first_child = node;
    p->last_child = node;
  } else {
    Object* before = nullptr;
    Object* at = p->first_child;
    // The range check above keeps `at` from running off the list. The node lands before an
    // existing child, so last_child stays right.
    for (int32_t i = 1; i < position; ++i) {
      before = at;
      at = tree_data(at)->next;
    }
    d->next = at;
    if (before) tree_data(before)->next = node;
    else p->first_child = node;
  }
  ++p->child_count;
}

bool is_object(const AttributeItem& it) { return it.type == ty::object; }

bool is_tree(const Object* o) {
  for (const ClassRecord* c = o ? o->cls : nullptr; c; c = c->parent)
    if (c->layout->name == "COLLECTION.TREE") return true;
  return false;
}

Status tree_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Sets no links itself; the other methods rely on a new node starting with null links and a zero
  // count.
  return call_fixed(self, context->parent, sel::new_, count, items);
}

Status tree_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  TreeData* d = data_of<TreeData>(self, context);
  // A child's delete takes it out of this list, so the head moves on each time.
  Status result = 0;
  while (Object* child = d->first_child) {
    Status s = send(child, sel::delete_);
    // A failure does not stop the loop: the remaining children are still deleted, and the last
    // failure is answered.
    if (failed(s)) result = s;
    // Without this the loop would send delete to the same child forever.
    if (d->first_child == child) unlink(child);  // a delete that left it in place
  }
  unlink(self);
  Status s = call_fixed(self, context->parent, sel::delete_, count, items);
  return failed(result) ? result : s;
}

Status tree_attach(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self || count < 1 || !items || !is_object(items[0]) || !items[0].v.obj) return st::bad_item;
  Object* child = items[0].v.obj;
  if (!is_tree(child)) return st::bad_item;
  // Climbs from the receiver to the root. With A above B above C, attaching A under C meets A on
  // the way up and is refused, before any link has changed.
  for (Object* up = self; up; up = tree_data(up)->parent)
    if (up == child) return st::bad_item;  // into itself
  int32_t position = count > 1 && items[1].type == ty::i32 ? items[1].v.i32 : -1;
  // Unlinking first means the position counts the remaining siblings: moving A within A, B, C to
  // position 2 gives B, A, C.
  unlink(child);
  link(self, child, position);
  return 0;
}

Status tree_detach(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return st::bad_item;
  // Read before unlink, which clears it.
  Object* parent = data_of<TreeData>(self, context)->parent;
  if (!unlink(self)) return tree_st::not_attached;
  if (count > 0 && items) items[0] = item_obj(items[0].id, parent);
  return 0;
}

Status tree_child_at(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self || count < 2 || !items || items[1].type != ty::i32) return st::bad_item;
  int32_t position = items[1].v.i32;
  Object* at = data_of<TreeData>(self, context)->first_child;
  for (int32_t i = 1; at && i < position; ++i) at = tree_data(at)->next;
  // For a position below 1 the loop never runs and `at` is still the first child, so that case is
  // turned into none here.
  items[0] = item_obj(items[0].id, position >= 1 ? at : nullptr);
  return 0;
}

Status tree_children(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self || count < 1 || !items) return st::bad_item;
  TreeData* d = data_of<TreeData>(self, context);
  // The count has to fit the 16-bit length fields of the answer.
  if (d->child_count > 0xFFFF) return st::bad_item;
  AttributeItem& out = items[0];
  out = item_of(out.id, kTreeChildArrayType);
  if (d->child_count == 0) return 0;
  auto* array = static_cast<Object**>(pool_alloc(self->pool, int64_t{d->child_count} * int64_t{sizeof(Object*)}));
  if (!array) return st::out_of_memory;
  int32_t n = 0;
  // The bound on n keeps the writes inside the array, which was sized from child_count.
  for (Object* c = d->first_child; c && n < d->child_count; c = tree_data(c)->next) array[n++] = c;
  out.v.counted.len = static_cast<uint16_t>(n);
  out.v.counted.cap = static_cast<uint16_t>(n);
  out.p.ptr = array;
  return 0;
}

const char* const kModules[] = {"HOST    "};
}  // namespace

Status collection_tree_setup(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::new_, tree_new, Bind::class_method},
      {sel::delete_, tree_delete, Bind::instance},
      {sel::attach, tree_attach, Bind::instance},
      {sel::detach, tree_detach, Bind::instance},
      {sel::child_at, tree_child_at, Bind::instance},
      {sel::children, tree_children, Bind::instance},
  };
  return setup_class(request, {"COLLECTION", "TREE", "BASE.OBJECT", kModules, {}, sizeof(TreeData)}, kMethods);
}
