// YOL.DATATREE: the data object of tree-shaped output (equations, function
// trees). A producer puts nodes in depth-first order, each with its level;
// readers register as for tables but receive the whole tree in one call at
// `term` (the three items of yol/include/data_tree.h). Nodes come from chunks
// and the most recent node of every level is kept, so a put costs constant
// time. Everything lives in the tree's pool. The stored form, its replay and
// the dump are in datatree_store.cpp.
#include <cstring>
#include <vector>

#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "yol/core/setups.h"
#include "yol/data/datatree_data.h"

namespace {
// Slots the levels array starts with. grow_levels doubles it when a put goes deeper: level 11
// brings 20 slots, level 21 brings 40.
constexpr int32_t kFirstLevelSlots = 10;
// Nodes per chunk when `init` carries no item. tree_new stores it too, so the field holds a usable
// count before `init`.
constexpr int32_t kNodesPerChunk = 20;

// The element size of a counted item type, 0 for one that carries no array.
int64_t element_size(uint16_t type) {
  switch (type) {
    case ty::text: return 1;
    case 21: return 1;
    case 22: return 2;
    case 23: return 4;
    case 24:
    case 25:
    case 26:
    case 27:
    case 37: return 8;
    case ty::list: return sizeof(AttributeItem);
    default: return 0;
  }
}

// Copies an item into the pool: counted values and nested lists (to any
// depth) get their own copy, so the node stays valid after the caller's item.
Status copy_item(Pool* pool, const AttributeItem& from, AttributeItem* to) {
  *to = from;
  // Plain values, null pointers and empty arrays are finished by the struct copy above. An empty
  // array keeps the caller's pointer, so a reader of the node must look at the length before
  // following it.
  const int64_t size = element_size(from.type);
  if (size == 0 || !from.p.ptr || from.v.counted.len == 0) return 0;
  // The length counts elements, not bytes: type 23 with length 3 takes 4 * 3 = 12 bytes. The
  // product is 64 bits wide, so a full list of large items cannot overflow it.
  const int64_t bytes = size * from.v.counted.len;
  void* copy = pool_alloc(pool, bytes);
  if (!copy) return st::out_of_memory;
  std::memcpy(copy, from.p.ptr, static_cast<size_t>(bytes));
  to->p.ptr = copy;
  if (from.type != ty::list) return 0;
  auto* items = static_cast<AttributeItem*>(copy);
  // The memcpy left the nested items pointing at the caller's arrays. Each pass rewrites one from
  // the original, which replaces those pointers with pool copies. On a failure the pieces copied
  // so far are not freed here; they stay in the pool.
  for (uint16_t i = 0; i < from.v.counted.len; ++i)
    if (Status s = copy_item(pool, from.p.items[i], &items[i]); failed(s)) return s;
  return 0;
}

Status tree_new(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  // items[0] is where the new object is handed back, so a call without items cannot be answered.
  // The scan below starts at 1 for the same reason.
  if (count < 1) return st::bad_item;
  bool pooled = false;
  for (int32_t i = 1; i < count; ++i) {
    if (items[i].id == attr::pool && items[i].v.ptr) pooled = true;
    // The id is cleared in the caller's own array, so the parent's `new` no longer finds a task
    // context there.
    if (items[i].id == attr::task_context) items[i].id = 0;
  }
  items[0] = item_obj_out(items[0].id);
  // A non-null pool item means the caller owns the pool and the parent places the tree in it.
  // Otherwise the tree gets a pool of its own, which own_pool records for tree_delete.
  Status s = pooled ? call_fixed(self, context->parent, sel::new_, count, items)
                    : data_new_in_own_pool(self, context, count, items);
  Object* obj = items[0].v.obj;
  // A `new` that reports success but returns no object is answered as out of memory, because the
  // lines below write into the object.
  if (failed(s) || !obj) return failed(s) ? s : datastatus::no_memory;
  DataTreeData* d = tree_of(obj);
  d->keep = 0;
  d->progress = progress::created;
  d->nodes_per_chunk = kNodesPerChunk;
  d->level_slots = kFirstLevelSlots;
  d->own_pool = pooled ? 0 : 1;
  // Nothing here clears the slots. level_fits lets the level rise by one at a time, so a slot is
  // written by a put before another put reads it.
  d->levels = static_cast<DataTreeNode**>(pool_alloc(obj->pool, sizeof(DataTreeNode*) * kFirstLevelSlots));
  if (!d->levels) {
    // A failed new hands back no object.
    Pool* pool = obj->pool;
    // The delete goes straight to the parent, not through tree_delete, which would drop an own
    // pool itself. The pool was read beforehand because the object cannot be used after its
    // delete.
    call_fixed(obj, context->parent, sel::delete_, 0, nullptr);
    if (!pooled) xmpoold(pool);
    items[0].v.obj = nullptr;
    return datastatus::no_memory;
  }
  { TraceGuard trace(obj, context, selector); }  // a new object is traced once it exists
  return s;
}

Status tree_delete(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem*, Callable*) {
  DataTreeData* d = tree_of(self);
  {
    TraceGuard trace(self, context, selector);
    xobdepd(self);
    // Only the references to the readers need undoing one by one. Nodes, chunks, values and
    // transfer records are plain pool memory and are not freed singly.
    for (TreeTransferRecord* t = d->first_reader; t; t = t->next) obj_ref_unlink(&t->reader);
    d->first_reader = d->last_reader = nullptr;
  }
  // The pool and the ownership flag are read before the parent's delete, since self may not be
  // touched after it. An own pool is dropped last; a pool handed in is left to the caller.
  Pool* pool = self->pool;
  const bool own = d->own_pool != 0;
  Status s = call_fixed(self, context->parent, sel::delete_, 0, nullptr);
  if (own) xmpoold(pool);
  return s;
}

Status tree_init(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  // `init` is accepted once, straight after `new`. A second one would change nodes_per_chunk while
  // new_node may still be filling a chunk made for the old count.
  if (d->progress != progress::created) return data_wrong_state(selector, "init");
  // The first item is taken as the chunk size whatever its id. Zero or less is refused, as a chunk
  // must hold at least one node.
  const int32_t per_chunk = count > 0 ? data_item_int(items[0]) : kNodesPerChunk;
  if (per_chunk < 1) return st::bad_item;
  d->nodes_per_chunk = per_chunk;
  d->progress = progress::initialised;
  return send_to(self, context->parent, sel::init);
}

// Hands out the next place in the newest chunk and adds a chunk once that one is full. Chunks are
// never moved or resized, so the node pointers held by the tree and the levels array stay valid.
// The place counts as used at once, and tree_put gives it back if the value cannot be copied.
DataTreeNode* new_node(Object* self, DataTreeData* d) {
  NodeChunk* c = d->chunk;
  if (!c || c->used >= d->nodes_per_chunk) {
    const int64_t size = static_cast<int64_t>(offsetof(NodeChunk, nodes)) + int64_t{d->nodes_per_chunk} * sizeof(DataTreeNode);
    c = static_cast<NodeChunk*>(pool_alloc(self->pool, size));
    if (!c) return nullptr;
    c->older = d->chunk;
    d->chunk = c;
  }
  return &c->nodes[c->used++];
}

// Depth-first input may go one level deeper, stay, or climb back, but not to level 1 again, since
// that would be a second root. With last_level 3 the levels 2, 3 and 4 fit, while 1 and 5 do not.
// An empty tree takes level 1 only.
bool level_fits(const DataTreeData* d, int32_t level) {
  if (d->last_level == 0) return level == 1;
  return level >= 2 && level <= d->last_level + 1;
}

// One doubling is enough, because a level that passed level_fits is at most one above the last,
// which had a slot. The old array is freed only after its pointers are copied, and a failed
// allocation leaves it in place.
Status grow_levels(Object* self, DataTreeData* d) {
  auto* wider = static_cast<DataTreeNode**>(pool_alloc(self->pool, sizeof(DataTreeNode*) * 2 * d->level_slots));
  if (!wider) return datastatus::no_memory;
  std::memcpy(wider, d->levels, sizeof(DataTreeNode*) * d->level_slots);
  pool_free(self->pool, d->levels);
  d->levels = wider;
  d->level_slots *= 2;
  return 0;
}

Status tree_put(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  // Puts are taken only between `init` and the final `term`. A group end leaves the progress as it
  // is, so more nodes may follow one.
  if (d->progress != progress::initialised && d->progress != progress::receiving)
    return data_wrong_state(selector, "put");
  if (count < 2) return st::bad_item;
  d->progress = progress::receiving;
  const int32_t level = data_item_int(items[1]);
  if (!level_fits(d, level)) {
    wrmksub({"put"});
    return treestatus::level_order;
  }
  // This must come before the linking below, which writes slot level - 1.
  if (level > d->level_slots)
    if (Status s = grow_levels(self, d); failed(s)) return s;
  DataTreeNode* node = new_node(self, d);
  if (!node) return st::out_of_memory;
  *node = DataTreeNode{};
  if (Status s = copy_item(self->pool, items[0], &node->value); failed(s)) {
    --d->chunk->used;  // the node was not linked: give it back
    return s;
  }
  // For levels 1, 2, 3, 2 the second node becomes first child of slot 0 and the third first child
  // of slot 1. The fourth is not deeper than the last, so it becomes next sibling of the node in
  // slot 1. Slots deeper than last_level may hold nodes of a finished branch, but they are
  // overwritten before they are read again.
  if (level == 1) d->root = node;
  else if (level == d->last_level + 1) d->levels[level - 2]->first_child = node;
  else d->levels[level - 1]->next_sibling = node;
  d->levels[level - 1] = node;
  d->last_level = level;
  ++d->node_count;
  return 0;
}

// One delivery: every reader whose reference still stands gets the tree. A
// reader that fails does not keep the tree from the others; the first failure
// is answered, as the table data object does, so that it is not lost.
Status flush(Object*, DataTreeData* d, int32_t code) {
  Status first = 0;
  for (TreeTransferRecord* t = d->first_reader; t;) {
    // The successor is read before the call, because a reader may end its transfer from inside its
    // callback, and tree_term_transfer then reuses the record's next for the free list.
    TreeTransferRecord* next = t->next;
    if (Object* reader = t->reader.object) {
      // The delivery items belong to the tree and are shared by all readers, so they are filled
      // anew for each; what one reader writes into them does not reach the next.
      AttributeItem* b = d->delivery;
      b[treeitem::root] = item_ptr(attr::positional, d->root);
      b[treeitem::code] = item_i32(attr::positional, code);
      b[treeitem::reader_items] =
          item_list(attr::positional, t->reader_items, static_cast<uint16_t>(t->reader_item_count));
      const Status s = t->callback >= sel::set_attrs && t->callback <= sel::delete_
                           ? call_fixed(reader, reader->cls, t->callback, treeitem::count, b)
                           : wobmth(reader, nullptr, t->callback, treeitem::count, b);
      if (failed(s) && !failed(first)) first = s;
    }
    t = next;
  }
  return first;
}

// The tree may delete itself only when it is terminated, has no registered reader and was not
// asked to stay. tree_term and tree_term_transfer both ask this, as either may be the step that
// meets the last condition.
bool ends_now(const DataTreeData* d) { return d->progress == progress::terminated && !d->first_reader && !d->keep; }

Status tree_term(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  DataTreeData* d = tree_of(self);
  TraceGuard trace(self, context, selector);
  if (count > 0) {
    const AttributeItem& first = items[0];
    // The item says whether to delete, the field whether to keep, so the sense is turned round: 0
    // sets keep to 1. Without the item an earlier setting stands.
    if (first.id == attr::delete_on_term) d->keep = data_item_int(first) == 0 ? 1 : 0;
    const bool group = first.id == attr::group_end || first.id == attr::group_end_second;
    // A non-zero group end delivers the tree as it stands and leaves the progress alone. One with
    // value 0 falls through and ends the tree like a plain `term`.
    if (group && data_item_int(first) != 0) {
      if (d->progress < progress::initialised) return data_wrong_state(selector, "term");
      return d->first_reader ? flush(self, d, first.id == attr::group_end ? finalcode::group : finalcode::group_second)
                             : Status{0};
    }
  }
  if (d->progress < progress::initialised) return data_wrong_state(selector, "term");
  d->progress = progress::terminated;
  const Status delivered = d->first_reader ? flush(self, d, finalcode::end) : Status{0};
  // With readers still registered the tree stays, and the last tree_term_transfer deletes it.
  if (!ends_now(d)) return delivered;
  trace.exit();
  const Status deleted = send(self, sel::delete_);
  return failed(delivered) ? delivered : deleted;
}

Status tree_init_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*) {
  TraceGuard trace(self, context, selector);
  DataTreeData* d = tree_of(self);
  // The items are the place for the transfer handle, the reader and the callback selector, then
  // optional reader items. All are checked before a record is taken, so a refused call leaves the
  // lists unchanged.
  if (count < 3 || !items[1].v.obj) return st::bad_item;
  AttributeItem* reader_items = nullptr;
  int16_t reader_count = 0;
  for (int32_t i = 3; i < count; ++i) {
    if (items[i].id != attr::reader_items) return st::bad_item;
    // Only the pointer is kept, so the caller's array must stay valid until the transfer ends. If
    // several such items come, the last one counts.
    reader_items = items[i].p.items;
    reader_count = static_cast<int16_t>(items[i].v.counted.len);
  }
  // Records of ended transfers are used again before the pool is asked for a new one.
  TreeTransferRecord* t = d->free_records;
  if (t) d->free_records = t->next;
  else t = static_cast<TreeTransferRecord*>(pool_alloc(self->pool, sizeof(TreeTransferRecord)));
  if (!t) return datastatus::no_memory;
  *t = TreeTransferRecord{};
  obj_ref_link(&t->reader, items[1].v.obj);
  t->callback = data_item_int(items[2]);
  t->reader_items = reader_items;
  t->reader_item_count = reader_count;
  (d->last_reader ? d->last_reader->next : d->first_reader) = t;
  d->last_reader = t;
  items[0] = item_ptr(attr::transfer, t);
  return 0;
}

// Takes the record out of the reader list, or answers false if it is not there. The handle is only
// compared until it is found, so an unknown pointer is not followed. When the tail goes,
// last_reader steps back to the record before it, or to null if the list is now empty.
bool unlink_record(DataTreeData* d, TreeTransferRecord* t) {
  TreeTransferRecord* before = nullptr;
  TreeTransferRecord* r = d->first_reader;
  while (r && r != t) before = r, r = r->next;
  if (!r) return false;
  (before ? before->next : d->first_reader) = t->next;
  if (d->last_reader == t) d->last_reader = before;
  return true;
}

Status tree_term_transfer(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                          AttributeItem* items, Callable*) {
  DataTreeData* d = tree_of(self);
  TraceGuard trace(self, context, selector);
  auto* t = count > 0 ? static_cast<TreeTransferRecord*>(items[0].v.ptr) : nullptr;
  const bool known = t && unlink_record(d, t);
  if (known) {
    obj_ref_unlink(&t->reader);
    t->next = d->free_records;
    d->free_records = t;
  }
  // This is asked even for an unknown transfer: a terminated tree without readers or keep flag is
  // deleted then too. The answer afterwards uses only the local `known`, not the object.
  if (ends_now(d)) {
    trace.exit();  // the object is gone after its delete
    Status s = send(self, sel::delete_);
    if (failed(s)) return s;
  }
  return known ? 0 : datastatus::unknown_transfer;
}

Status tree_test(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                 Callable*) {
  Status s = wobmth(self, context->parent, selector, count, items);
  // A parent without this selector is no failure here. Other failures are answered after the log
  // line is written.
  if (status_is(s, st::no_method)) s = 0;
  host_log_write("Hello from inside the yol.datatree class object.");
  return failed(s) ? s : Status{0};
}

constexpr int32_t kRo = attraccess::read_only;
#define AT(field) field_offset<DataTreeData>(&DataTreeData::field)
const AttributeDeclaration kAttributes[] = {
    {attr::node_count, AT(node_count), kRo, ty::i32, 0, 0, 0},
    {attr::root_node, AT(root), kRo, ty::pointer, 0, 0, 0},
};
#undef AT
const char* const kModules[] = {"QUVYOL  "};
}  // namespace

Status yoldtre(ClassRequest* request) {
  static constexpr Method kMethods[] = {
      {sel::test, tree_test, Bind::class_method},
      {sel::new_, tree_new, Bind::class_method},
      {sel::delete_, tree_delete, Bind::instance},
      {sel::init, tree_init, Bind::instance},
      {sel::term, tree_term, Bind::instance},
      {sel::put, tree_put, Bind::instance},
      {sel::init_transfer, tree_init_transfer, Bind::instance},
      {sel::term_transfer, tree_term_transfer, Bind::instance},
      {sel::dump, datatree_dump, Bind::instance},
      {sel::start_source, datatree_start_source, Bind::instance},
      {sel::persist_data, datatree_persist_data, Bind::instance},
  };
  // DataTreeData begins with the DsuperData part, so the size covers both and the base's routines
  // find their fields in a tree as well.
  return setup_class(request, {"YOL", "DATATREE", "YOL.DSUPER", kModules, kAttributes, sizeof(DataTreeData)}, kMethods);
}
