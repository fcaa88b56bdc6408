// YOL.OBJECTSTORE: the entries of a node's directory as child nodes, in the
// store's order or sorted (by name, or by date and serial number), merged with
// the children made by an earlier listing; handing children out and taking
// them back.
#include <cstring>
#include <memory>

#include "host/core/big_endian.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "hostcm/strings.h"
#include "yol/numerics/balanced_tree_compare.h"
#include "yol/stores/object_store.h"

namespace {
// Turns the entries of a directory into child nodes and counts who has them open.
// node_make_children opens the directory, lets list() decide whether the present children still
// serve, and otherwise pulls entries one by one by sending read_next_child to the node. Without a
// comparison the children are attached as they are read; with one they gather in the tree held by
// Ordering, and place() attaches them after the directory is closed. node_open_child runs that
// listing before it searches, and node_close_count deletes unused children once a node's count is
// back at zero.
constexpr int32_t kModeById = 2;
constexpr int32_t kDefaultOrder = 3;
constexpr int32_t kInfoCount = 0x80;  // xysinfo request: a directory's number of entries
constexpr int16_t kCreationOptions = 162;

// The selection flags of a directory entry: those of its information block,
// or when it has none, those its entry type implies (written back into it).
int32_t selection_flags(DirectoryRecord* r) {
  // The flags are a big-endian word in the information block, and zero counts as not set. Entry
  // type 2, for example, then gives first_kind, while a type other than 1, 2, 3 or 5 leaves them
  // at zero.
  int32_t flags = static_cast<int32_t>(be::load32(r->info + kInfoFlagsAt));
  if (flags != 0) return flags;
  switch (r->entry_type) {
    case 1:
    case 5: flags = entryflag::never_listed; break;
    case 2: flags = entryflag::first_kind; break;
    case 3: flags = entryflag::second_kind; break;
    default: flags = 0; break;
  }
  // make_child hands this same block to the child's bind, so the implied flags must be in it by
  // then.
  be::store32(r->info + kInfoFlagsAt, static_cast<uint32_t>(flags));
  return flags;
}

struct Selection {
  bool hide_second = false;  // 496
  bool list_members = true;  // 497: when false, entries with flags 0x002 are listed too
  bool hide_first = false;   // 2462
};

// The order of the tests is their precedence. never_listed beats everything, and with list_members
// false a second_kind entry passes whatever its kind and whatever hide_second says. A directory
// that gets to the last test needs a kind flag that is not hidden, so one with flags 0 is refused.
bool accepted(const DirectoryRecord& r, int32_t flags, const Selection& how) {
  if (flags & entryflag::never_listed) return false;
  if (!how.list_members && (flags & entryflag::second_kind)) return true;
  if (r.kind == is_kind::link) return true;
  if (r.kind != is_kind::directory) return false;
  return ((flags & entryflag::first_kind) && !how.hide_first) || ((flags & entryflag::second_kind) && !how.hide_second);
}

// A new child of the parent's class for a directory record, bound to it.
Status make_child(Object* parent, DirectoryRecord* r, int32_t flags, Object** out) {
  *out = nullptr;
  AttributeItem args[4] = {item_obj_out(attr::object), item_obj(attr::positional, parent), item_ptr(attr::pool, parent->pool),
                           item_i32(kCreationOptions, 0)};
  Status s = call_fixed(parent->cls->class_object, parent->cls, sel::new_, 4, args);
  if (failed(s)) return s;
  Object* child = args[0].v.obj;
  NodeData* d = node_of(child);
  node_set_flag(d, nodeflag::link, r->kind == is_kind::link);
  std::string_view name(r->name, r->name_length);
  AttributeItem info = item_of(attr::entry_info, kBlockType);
  info.p.ptr = r->info;
  // The length is raised to kMinInfo for a shorter block, which relies on the caller having zeroed
  // the buffer behind it.
  info.v.counted.len = static_cast<uint16_t>(r->info_length < kMinInfo ? kMinInfo : r->info_length);
  AttributeItem bind[5] = {item_obj(attr::positional, parent), item_text(attr::positional, name), item_text(attr::positional, name), info,
                           item_i32(attr::number, r->number)};
  s = send(child, sel::bind, bind);
  if (failed(s)) {
    host_delete(child);
    return s;
  }
  d->created = r->created;
  d->date_stamp = r->date_stamp;
  // This tests for equality, so never_listed combined with another flag does not make a leaf.
  node_set_flag(d, nodeflag::leaf, flags == 0 || flags == entryflag::never_listed);
  *out = child;
  return 0;
}

// ---- ordering ----

struct OrderEntry {
  // Must stay the first field: the comparisons and place() cast a TreeNode pointer straight to its
  // OrderEntry.
  TreeNode head;
  double date_stamp;
  Object* child;
  int64_t key;
};

// Compares instead of subtracting, since the difference of two 64-bit keys may not fit the 32-bit
// result.
int32_t by_key(const OrderEntry* a, const OrderEntry* b) { return a->key < b->key ? -1 : a->key > b->key ? 1 : 0; }

// Orders by date stamp, then by key. Zero comes back only when both agree, and insert() then takes
// the two for the same child.
int32_t compare_id(const TreeNode* x, const TreeNode* y, int32_t, int32_t) {
  auto* a = reinterpret_cast<const OrderEntry*>(x);
  auto* b = reinterpret_cast<const OrderEntry*>(y);
  if (a->date_stamp != b->date_stamp) return a->date_stamp < b->date_stamp ? -1 : 1;
  return by_key(a, b);
}

// Orders by name, then by key, which is the entry's number here. Two entries of one name therefore
// stay apart, number 1 before number 2.
int32_t compare_alpha(const TreeNode* x, const TreeNode* y, int32_t, int32_t) {
  auto* a = reinterpret_cast<const OrderEntry*>(x);
  auto* b = reinterpret_cast<const OrderEntry*>(y);
  const NodeData* da = node_of(a->child);
  const NodeData* db = node_of(b->child);
  int32_t c = wzstcom(da->name.text, da->name.length, db->name.text, db->name.length);
  if (c != 0) return c < 0 ? -1 : 1;
  return by_key(a, b);
}

struct Ordering {
  Object* self;
  TreeCompare compare = nullptr;
  bool by_id = false;
  TreeNode* root = nullptr;
  int64_t running = 0;  // reading order, the key of children without a serial number
  int32_t placed = 0;
};

int64_t key_of(Ordering& o, const NodeData* child) {
  // Advances for every child, with or without a serial number, so the fallback keys differ from
  // each other: if the third child inserted has no serial number, its key is 3.
  ++o.running;
  if (!o.by_id) return child->number;
  int64_t serial = node_serial(child);
  return serial != 0 ? serial : o.running;
}

// Puts a child into the tree; false when an equal child is there already.
Status insert(Ordering& o, Object* child, bool* inserted) {
  auto* e = static_cast<OrderEntry*>(pool_alloc(o.self->pool, sizeof(OrderEntry)));
  if (!e) return node_st::allocation;
  const NodeData* d = node_of(child);
  e->date_stamp = d->date_stamp;
  e->child = child;
  e->key = key_of(o, d);
  // The result is either this entry, now linked in, or the equal one found; comparing addresses
  // tells which.
  TreeNode* at = ztrebdf(&o.root, &e->head, 0, 0, o.compare);
  *inserted = at == &e->head;
  // An entry outside the tree would not be freed by place(). The child itself is left to the
  // caller: take_existing keeps it, read_children deletes it.
  if (!*inserted) pool_free(o.self->pool, e);
  return at ? 0 : node_st::invalid;
}

// Walks the tree in key order: attaches each child not yet attached at its
// place and frees the entries. With `keep` false (a failed listing) the
// children not attached are deleted instead.
Status place(Ordering& o, TreeNode* node, bool keep, Status status) {
  if (!node) return status;
  // The status travels along the walk, so after one failed attach the remaining new children are
  // deleted while all entries are still freed.
  status = place(o, node->left, keep, status);
  auto* e = reinterpret_cast<OrderEntry*>(node);
  // Saved now because the entry holding this link is freed before the right side is walked.
  TreeNode* right = node->right;
  // Children already attached count too, so the position fits the merged order: with A and C
  // present and B new, B is visited second and attached at 2.
  ++o.placed;
  if (!node_flag(node_of(e->child), nodeflag::attached)) {
    if (keep && !failed(status)) {
      AttributeItem at[2] = {item_obj(attr::positional, e->child), item_i32(attr::positional, o.placed)};
      status = send(o.self, sel::attach, at);
    }
    if (!keep || failed(status)) host_delete(e->child);
  }
  pool_free(o.self->pool, e);
  return place(o, right, keep, status);
}

// Puts the children of an earlier listing into the tree.
Status take_existing(Ordering& o) {
  for (Object* c = node_of(o.self)->tree.first_child; c; c = tree_data(c)->next) {
    bool inserted = false;
    Status s = insert(o, c, &inserted);
    if (failed(s)) return s;
  }
  return 0;
}

// Reads the children: appended at once without a comparison, else gathered
// in the tree (a child equal to one there is dropped).
Status read_children(Ordering& o, const Selection& how, int32_t* read) {
  for (;;) {
    AttributeItem items[5] = {item_flag(attr::positional, 0), item_obj_out(attr::object),
                              item_flag(attr::list_members, how.list_members),
                              item_flag(attr::hide_second, how.hide_second),
                              item_flag(attr::hide_first, how.hide_first)};
    Status s = send(o.self, sel::read_next_child, items);
    if (failed(s)) return s;
    if (items[0].p.flag) return 0;
    Object* child = items[1].v.obj;
    if (!child) continue;
    ++*read;
    if (!o.compare) {
      AttributeItem at[2] = {item_obj(attr::positional, child), item_i32(attr::positional, -1)};
      s = send(o.self, sel::attach, at);
    } else {
      bool inserted = false;
      s = insert(o, child, &inserted);
      // inserted is also false when insert() failed, so the child is deleted then as well as when
      // it is a duplicate.
      if (!inserted) host_delete(child);
    }
    if (failed(s)) return s;
  }
}

// The listing itself, between the open and the close of the directory.
Status list(Ordering& o, IsHandle directory, bool refresh, Selection how, int32_t* count, bool* done) {
  NodeData* d = node_of(o.self);
  if (d->tree.child_count > 0) {
    if (!refresh) {
      StoreInfo info{};
      Status s = xysinfo(directory, &info, nullptr, -1, 0, kInfoCount);
      if (failed(s)) return s;
      // An equal number of entries is taken to mean an unchanged directory, and nothing is read. A
      // directory reporting 5 entries for a node with 4 children is read again, as is any
      // directory when refresh is set.
      if (info.count == d->tree.child_count) {
        *count = d->tree.child_count;
        *done = true;
        return 0;
      }
    }
    // Merging needs a comparison to recognise entries that already have a child, so a listing
    // asked for in store order is sorted by name here.
    if (!o.compare) o.compare = compare_alpha;
    Status s = take_existing(o);
    if (failed(s)) return s;
    how.hide_first = true;
  }
  int32_t read = 0;
  Status s = read_children(o, how, &read);
  *count = o.compare ? 0 : read;
  return s;
}
}  // namespace

Status node_read_next_child(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                            Callable*) {
  if (count < 2 || !items) return node_too_few(context, sel::read_next_child);
  NodeData* d = data_of<NodeData>(self, context);
  // The end flag goes up first and comes down once an entry is accepted, so a node without an open
  // directory answers just as an exhausted one does.
  items[0] = item_flag(items[0].id, 1);
  if (!d->directory) return 0;
  if (node_info_flags(d) & entryflag::second_kind) return node_st::invalid;
  Selection how;
  how.hide_second = node_int(count, items, attr::hide_second, 0) != 0;
  how.list_members = node_int(count, items, attr::list_members, 1) != 0;
  how.hide_first = node_int(count, items, attr::hide_first, 0) != 0;
  auto r = std::make_unique<DirectoryRecord>();
  int32_t flags = 0;
  for (;;) {
    Status s = itemstore_next_entry(d->directory, r.get());
    if (s == is_st::end) return 0;
    if (failed(s)) return s;
    // The record is reused from entry to entry; without this, bytes of an earlier, longer block
    // could be read as this entry's flags.
    std::memset(r->info + r->info_length, 0, sizeof r->info - r->info_length);
    flags = selection_flags(r.get());
    if (accepted(*r, flags, how)) break;
  }
  items[0].p.flag = 0;
  AttributeItem* out = node_item(count, items, attr::object);
  if (!out) return 0;
  Object* child = nullptr;
  Status s = make_child(self, r.get(), flags, &child);
  *out = item_obj(out->id, child);
  return s;
}

Status node_make_children(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                          Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  AttributeItem* out = node_item(count, items, attr::child_count);
  auto report = [&](int32_t n, Status s) {
    if (out) *out = item_i32(out->id, n);
    return s;
  };
  auto mode = static_cast<int32_t>(node_int(count, items, attr::sort, kDefaultOrder));
  if (node_info_flags(d) & entryflag::second_kind) return report(0, 0);
  if (node_flag(d, nodeflag::no_store)) return report(d->tree.child_count, 0);
  Ordering o{self};
  o.by_id = mode == kModeById;
  if (o.by_id) o.compare = compare_id;
  NodeOpen open;
  Status s = node_open(self, &open);
  if (failed(s)) return report(0, s);
  Selection how;
  how.hide_second = node_int(count, items, attr::hide_second, 0) != 0;
  how.list_members = node_int(count, items, attr::list_members, 1) != 0;
  int32_t n = 0;
  bool done = false;
  s = list(o, open.handle, node_int(count, items, attr::refresh, 0) != 0, how, &n, &done);
  Status c = node_close(self);
  // A failed close counts as a failed listing, so place() below then deletes the children gathered
  // in the tree.
  if (failed(c) && !failed(s)) s = c;
  if (o.compare) {
    // Runs after a failure too, because this is what frees the tree entries. When list() kept the
    // present children, the tree is empty and n stays as list() set it.
    s = place(o, o.root, !failed(s), s);
    if (!done) n = o.placed;
  }
  return report(n, s);
}

Status node_open_child(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return node_too_few(context, sel::open_child);
  AttributeItem make[2] = {item_i32(attr::child_count, 0),
                           item_flag(attr::refresh, static_cast<int32_t>(node_int(count, items, attr::refresh, 0)))};
  Status s = send(self, sel::make_children, make);
  if (failed(s)) return s;
  NodeData* d = data_of<NodeData>(self, context);
  const AttributeItem* name = node_item(count, items, attr::name);
  auto number = static_cast<int32_t>(node_int(count, items, attr::number, 1));
  Object* found = nullptr;
  if (name) {
    for (Object* c = d->tree.first_child; c; c = tree_data(c)->next) {
      const NodeData* cd = node_of(c);
      bool same = wzsteqn(cd->name.text, cd->name.length, name->p.text, name->v.counted.len) == 1;
      // With number -1 the loop goes on after a match, so the last child of that name wins.
      if (same && number == -1) found = c;
      else if (same && cd->number == number) {
        found = c;
        break;
      }
    }
  } else {
    AttributeItem at[2] = {item_obj_out(attr::positional), item_i32(attr::positional, number)};
    s = send_to(self, context->parent, sel::child_at, at);
    if (failed(s)) return s;
    found = at[0].v.obj;
  }
  // Finding nothing is no error: the caller gets status 0 and a null object, and no count is
  // raised.
  if (NodeData* cd = node_of(found)) ++cd->open_count;
  items[0] = item_obj(items[0].id, found);
  return 0;
}

Status node_close_count(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  NodeData* d = data_of<NodeData>(self, context);
  if (d->open_count == 0) return node_st::invalid;
  if (--d->open_count > 0) return 0;
  for (Object* c = d->tree.first_child; c;) {
    // Read before the delete, which may destroy the child together with its link.
    Object* next = tree_data(c)->next;
    // A child that is still open stays. The first failed delete ends the loop and leaves the
    // children after it untouched.
    if (node_of(c)->open_count == 0) {
      Status s = send(c, sel::delete_);
      if (failed(s)) return s;
    }
    c = next;
  }
  return 0;
}
