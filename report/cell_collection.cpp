// BI.CELLCLTN: an ordered set of report cells keyed by three integers, kept in
// a threaded AVL tree of nodes from the collection's pool and rolled out, in
// key order, to a temporary item store when memory runs short (see
// cell_collection.h). Nodes are never freed one by one: they are recycled
// through the spare node and the free node list, or dropped with the pool.
#include <algorithm>
#include <cstring>

#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "report/cell_collection.h"
#include "report/quvyolbi.h"
#include "yol/include/yol_services.h"

namespace {
constexpr int32_t kPoolFlags = 162;
constexpr int64_t kPoolExtent = 1024;
constexpr char kTemporaryStore[] = ".";

CellCollectionData* data(Object* self, const ClassRecord* context) {
  return data_of<CellCollectionData>(self, context);
}

bool read_key(Items& in, int32_t* key) {
  if (in.size() < kCellKeyLength) return false;
  for (int32_t i = 0; i < kCellKeyLength; ++i) key[i] = item_int(in[i]);
  return true;
}

bool key_less(const CellKey& a, const CellKey& b) {
  return std::lexicographical_compare(a.k, a.k + kCellKeyLength, b.k, b.k + kCellKeyLength);
}

// Whether a roll-out stored a cell of this key.
bool rolled_out(const CellCollectionData* d, const int32_t* key) {
  if (d->input.count == 0 || !d->stored_keys) return false;
  CellKey k{{key[0], key[1], key[2]}};
  const CellKey* begin = d->stored_keys;
  const CellKey* end = begin + d->input.count;
  const CellKey* at = std::lower_bound(begin, end, k, key_less);
  return at != end && !key_less(k, *at);
}

// A node for the next insertion: from the free list, else from the pool.
CellNode* take_spare(CellCollectionData* d) {
  if (d->spare) return d->spare;
  CellNode* n = d->free_nodes;
  if (n) {
    d->free_nodes = reinterpret_cast<CellNode*>(zavl_next_node(&n->links));
    std::memset(n, 0, sizeof *n);
  } else {
    n = static_cast<CellNode*>(pool_alloc(d->pool, sizeof(CellNode)));
  }
  d->spare = n;
  return n;
}

Status open_store(CellCollectionData* d) {
  Status s = xysopen(0, &d->store, kTemporaryStore, 1, nullptr, is_kind::store, is_access::write_new, nullptr);
  if (failed(s)) {
    d->store = 0;
    return s;
  }
  StoreInfo info{};
  s = xysinfo(d->store, &info, nullptr, -1, 0, 0);
  if (failed(s)) {
    xysclos(d->store, 4);
    d->store = 0;
    return s;
  }
  d->store_name_length = std::min<int16_t>(info.store_name_length, sizeof d->store_name);
  std::memcpy(d->store_name, info.store_name, static_cast<size_t>(d->store_name_length));
  return 0;
}

// Closes the members and deletes the store; failures are not reported.
void drop_store(CellCollectionData* d) {
  for (SpillMember* m : {&d->input, &d->output}) {
    if (m->handle) xysclos(m->handle, 0);
    *m = SpillMember{};
  }
  if (d->store) xysclos(d->store, 4);
  d->store = 0;
  d->store_name_length = 0;
}

// Items: 0 receives the collection; 2017 never spill; 284 the string manager.
Status cells_new(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1 || !items) return st::bad_item;
  Items in(count, items);
  const bool never_spill = in.flag(attr::never_spill);
  Object* manager = in.obj(attr::string_manager);
  items[0] = item_obj_out(items[0].id);
  Status s = call_fixed(self, context->parent, sel::new_, count, items);
  if (failed(s)) return s;
  Object* made = items[0].v.obj;
  CellCollectionData* d = data(made, context);
  d->object_pool = made->pool;
  d->pool = wmrpc(0, kPoolExtent, kPoolFlags, made->pool ? made->pool->owner : nullptr);
  if (!d->pool) s = kNoObjectMemory;
  else if (!never_spill) s = open_store(d);
  if (failed(s)) {
    call_fixed(made, made->cls, sel::delete_, 0, nullptr);
    items[0].v.obj = nullptr;
    return s;
  }
  d->string_manager = manager ? manager : yolv::yolgsm();
  return s;
}

Status cells_delete(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!self) return 0;
  CellCollectionData* d = data(self, context);
  drop_store(d);
  if (d->pool) xmpoold(d->pool);
  d->pool = nullptr;
  if (d->buffer) pool_free(d->object_pool, d->buffer);
  if (d->stored_keys) pool_free(d->object_pool, d->stored_keys);
  d->buffer = nullptr;
  d->stored_keys = nullptr;
  return call_fixed(self, context->parent, sel::delete_, count, items);
}

// Items: 0-2 the key; 3 receives the cell record; 4 (when given) receives
// 599: 1 when the key was there. A key that a roll-out stored is there too:
// its answer is a record of the key alone (the stored cell is not read back).
Status cells_get_or_add(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                        Callable*) {
  Items in(count, items);
  int32_t key[kCellKeyLength];
  if (in.size() < 4 || !read_key(in, key)) return st::bad_item;
  CellCollectionData* d = data(self, context);
  CellRecord* cell = nullptr;
  bool present = true;
  if (rolled_out(d, key)) {
    d->rolled_out = CellRecord{};
    std::memcpy(d->rolled_out.key, key, sizeof key);
    cell = &d->rolled_out;
  } else {
    CellNode* spare = take_spare(d);
    if (!spare) return kNoObjectMemory;
    std::memcpy(spare->cell.key, key, sizeof key);
    auto* got = reinterpret_cast<CellNode*>(zavl_add_inta(&d->root, &spare->links, kCellKeyOffset, kCellKeyLength));
    present = got != spare;
    if (!present) {
      d->spare = nullptr;
      ++d->live_cells;
    }
    cell = &got->cell;
  }
  in[3] = item_of(attr::positional, ty::v64);
  in[3].v.ptr = cell;
  if (in.size() > 4) in[4] = item_flag(attr::key_present, present ? 1 : 0);
  return 0;
}

// Items: 0-2 the key; 3 receives the in-memory cell record, or null.
Status cells_get(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  Items in(count, items);
  int32_t key[kCellKeyLength];
  if (in.size() < 4 || !read_key(in, key)) return st::bad_item;
  ZavlNode* n = zavl_find_inta(data(self, context)->root, key, kCellKeyOffset, kCellKeyLength);
  in[3] = item_of(attr::positional, ty::v64);
  in[3].v.ptr = n ? &reinterpret_cast<CellNode*>(n)->cell : nullptr;
  return 0;
}

// Of two cells of one key met in a roll-out, the stored one stays (answer 0).
Status cells_break_tie(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 1) return st::bad_item;
  items[0] = item_i32(attr::positional, 0);
  return 0;
}

// No items: every in-memory cell goes to the store. Items (k0, k1 [, k2]):
// the cells after that key go, those up to it are dropped (they were walked).
Status cells_make_room(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  CellCollectionData* d = data(self, context);
  if (count <= 0) return cells_rollout(self, d, nullptr);
  Items in(count, items);
  const int32_t key[kCellKeyLength] = {item_int(in[0]), in.size() > 1 ? item_int(in[1]) : 0,
                                       in.size() > 2 ? item_int(in[2]) : 0};
  return cells_rollout(self, d, key);
}

// Recycles every node and forgets the stored cells; the members close.
Status cells_remove_all(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  CellCollectionData* d = data(self, context);
  auto* first = reinterpret_cast<CellNode*>(zavl2list(d->root));
  if (first) {
    if (!d->free_nodes) {
      d->free_nodes = first;
    } else {
      ZavlNode* last = zavl_last_node(&d->free_nodes->links);
      last->link[1] = reinterpret_cast<uintptr_t>(first) | 1u;
      first->links.link[0] = reinterpret_cast<uintptr_t>(last) | 1u;
    }
  }
  d->root = nullptr;
  d->live_cells = 0;
  d->input.count = d->input.unread = 0;
  Status s = 0;
  for (SpillMember* m : {&d->input, &d->output}) {
    if (!m->handle) continue;
    const Status closed = xysclos(m->handle, 0);
    m->handle = 0;
    if (failed(closed) && !failed(s)) s = closed;
  }
  return s;
}

Status cells_spilled(Object* self, ClassRecord* context, int32_t selector, int32_t, AttributeItem* items, Callable*) {
  if (selector == sel::set_attrs) return st::attr_not_set;
  items[0] = item_of(items[0].id, ty::byte);
  items[0].v.b = static_cast<int8_t>(data(self, context)->spilled);
  return 0;
}

constexpr AttributeDeclaration kAttributes[] = {
    {attr::spilled, -1, attraccess::read_only, ty::byte, 0, 0, 0},
};

constexpr Method kMethods[] = {
    {sel::new_, cells_new, Bind::class_method},
    {sel::delete_, cells_delete, Bind::instance},
    {sel::get_or_add, cells_get_or_add, Bind::instance},
    {sel::get_attrs, cells_get, Bind::instance},
    {sel::remove_all, cells_remove_all, Bind::instance},
    {sel::break_tie, cells_break_tie, Bind::instance},
    {sel::make_room, cells_make_room, Bind::instance},
    {attr::spilled, cells_spilled, Bind::accessor},
};
}  // namespace

Status bicellc(ClassRequest* request) {
  return setup_class(request, {"BI", "CELLCLTN", "BASE.OBJECT", kBiModules, kAttributes, sizeof(CellCollectionData)},
                     kMethods);
}
