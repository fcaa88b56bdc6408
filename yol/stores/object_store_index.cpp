// YOL.OBJECTSTORE: the session's index of open nodes. Nodes that carry a node
// kind and a directory id are registered under (kind, directory id), each with
// its entry number, entry type flags and serial number, so that clients
// browsing the same entries share one node. The index hangs from the session
// control block and goes with the session's context; the tasks of a session
// reach it one at a time (it has its own lock).
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "host/core/ids.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/control_blocks.h"
#include "yol/stores/object_store.h"

namespace {
struct IndexEntry {
  int32_t number;
  int32_t flags;
  bool has_block;
  int64_t serial;
  Object* node;
};

struct NodeIndex {
  SessionControlBlock* block = nullptr;
  std::mutex lock;
  // (node kind, directory id) -> the nodes registered there, in registration order.
  std::map<std::pair<int32_t, int64_t>, std::vector<IndexEntry>> slots;
};

void end_index(TaskContext* context, int32_t handle) {
  auto* index = static_cast<NodeIndex*>(wtrsdata(context, handle));
  if (!index) return;
  if (index->block && index->block->object_store_index == index) index->block->object_store_index = nullptr;
  delete index;
}

// The index of the current session: null without a session control block.
NodeIndex* session_index(bool make) {
  SessionControlBlock* b = yolggcb(nullptr);
  if (!b) return nullptr;
  if (b->object_store_index || !make) return static_cast<NodeIndex*>(b->object_store_index);
  TaskContext* context = b->context ? b->context : host_current_context();
  if (!context) return nullptr;
  auto* index = new NodeIndex;
  index->block = b;
  int32_t handle = 0;
  if (failed(wtrscrt(context, &handle, index, end_index))) {
    delete index;
    return nullptr;
  }
  b->object_store_index = index;
  return index;
}

IndexEntry entry_of(Object* node, const NodeData* d, int32_t number) {
  return IndexEntry{number, d->info ? node_info_flags(d) : 1, d->info != nullptr, node_serial(d), node};
}

bool same_keys(const IndexEntry& a, const IndexEntry& b) {
  return a.number == b.number && a.flags == b.flags && a.has_block == b.has_block &&
         (!a.has_block || a.serial == b.serial);
}

bool passes(const IndexEntry& e, int32_t number, int32_t flags, int64_t serial) {
  return (number == 0 || e.number == number) && (flags == 0 || e.flags == flags) &&
         (serial == 0 || (e.has_block && e.serial == serial));
}

Object* find_locked(NodeIndex* index, int32_t kind, int64_t id, int32_t number, int32_t flags, int64_t serial) {
  auto it = index->slots.find({kind, id});
  if (it == index->slots.end()) return nullptr;
  for (const IndexEntry& e : it->second)
    if (passes(e, number, flags, serial)) return e.node;
  return nullptr;
}

// A directory id asked of the node itself (1655, then a client's 309); an
// attribute the node's class does not know counts as none.
Status asked_id(Object* self, int64_t* id) {
  for (int16_t attr : {attr::directory_id, attr::lookup_id}) {
    AttributeItem it = item_i64(attr, -1);
    Status s = send(self, sel::get_attrs, it);
    if (failed(s) && !status_is(s, st::attr_not_set)) return s;
    *id = failed(s) ? -1 : node_int(it);
    if (*id != -1) return 0;
  }
  return 0;
}

struct Keys {
  int32_t kind;
  int64_t id;
  int32_t number;
};

Keys keys_of(const NodeData* d, int32_t count, AttributeItem* items) {
  return Keys{static_cast<int32_t>(node_int(count, items, attr::kind_item, d->kind)),
              node_int(count, items, attr::directory_id, d->directory_id),
              static_cast<int32_t>(node_int(count, items, attr::number, d->number))};
}
}  // namespace

Object* node_index_find(int32_t kind, int64_t directory_id, int32_t number, int32_t flags, int64_t serial) {
  NodeIndex* index = session_index(false);
  if (!index) return nullptr;
  std::lock_guard<std::mutex> hold(index->lock);
  return find_locked(index, kind, directory_id, number, flags, serial);
}

Status node_set_index(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (!yolggcb(nullptr)) return 0;
  NodeData* d = data_of<NodeData>(self, context);
  Keys k = keys_of(d, count, items);
  if (k.id == -1) {
    Status s = asked_id(self, &k.id);
    if (failed(s)) return s;
  }
  if (k.kind != -1 && k.id != -1) {
    NodeIndex* index = session_index(true);
    if (!index) return node_st::allocation;
    std::lock_guard<std::mutex> hold(index->lock);
    std::vector<IndexEntry>& chain = index->slots[{k.kind, k.id}];
    IndexEntry entry = entry_of(self, d, k.number);
    bool registered = false;
    for (const IndexEntry& e : chain) registered = registered || same_keys(e, entry);
    if (!registered) chain.push_back(entry);
  }
  d->kind = k.kind;
  d->directory_id = k.id;
  return 0;
}

Status node_remove_index(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                         Callable*) {
  NodeIndex* index = session_index(false);
  if (!index) return 0;
  Keys k = keys_of(data_of<NodeData>(self, context), count, items);
  std::lock_guard<std::mutex> hold(index->lock);
  auto it = index->slots.find({k.kind, k.id});
  if (it == index->slots.end()) return 0;
  std::vector<IndexEntry>& chain = it->second;
  // Only the receiver's own entry goes: another node with the same keys stays.
  for (auto e = chain.begin(); e != chain.end(); ++e) {
    if (e->node == self) {
      chain.erase(e);
      break;
    }
  }
  if (chain.empty()) index->slots.erase(it);
  return 0;
}

Status node_resolve_index(Object* self, ClassRecord* context, int32_t, int32_t count, AttributeItem* items,
                          Callable*) {
  if (count < 2 || !items) return node_too_few(context, sel::resolve_index);
  AttributeItem* out = node_item(count, items, attr::object);
  AttributeItem* id = node_item(count, items, attr::lookup_id);
  if (!out || !id) return 0;
  const NodeData* d = data_of<NodeData>(self, context);
  Object* found = node_index_find(static_cast<int32_t>(d->kind), node_int(*id),
                                  static_cast<int32_t>(node_int(count, items, attr::number, 0)),
                                  static_cast<int32_t>(node_int(count, items, attr::flags_wanted, 0)),
                                  node_int(count, items, attr::serial, 0));
  *out = item_obj(out->id, found);
  return 0;
}
