// The records of the tree data object (YOL.DATATREE) that its readers see: the
// node a reader walks and the three items of the one delivery a reader gets.
// Every destination's tree view includes this header; keep the field order.
//
// A tree is put node by node in depth-first order, each with its level (1 for
// the one root); a node's children keep the order they were put in. At the
// tree's `term` (or a group end) each reader's callback gets three positional
// items:
//   [0] pointer (type 17): the root node, null for an empty tree
//   [1] int32: the final code, as for tables (1 end, 2 and 3 group ends)
//   [2] counted item list (type 28): the reader's own items from init_transfer
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"

// One node. Its value is a copy of the item the producer put (counted texts,
// arrays and nested lists copied into the tree's pool); the tree never looks
// at it: readers do (a string handle, a number, a nested list ...).
struct DataTreeNode {
  DataTreeNode* next_sibling;
  DataTreeNode* first_child;
  AttributeItem value;
  int64_t spare;  // cleared before the value is copied in
};

// Node storage: nodes are carved from chunks, never freed before the pool.
struct NodeChunk {
  int32_t used;
  NodeChunk* older;
  DataTreeNode nodes[1];  // as many as the nodes-per-chunk count when it was made
};

// One registered reader, recycled through the tree's free list.
struct TreeTransferRecord {
  TreeTransferRecord* next;
  ObjectRef reader;         // cleared when the reader dies
  int32_t callback;         // the reader's selector that receives the tree
  AttributeItem* reader_items;
  int16_t reader_item_count;
};

// The three delivery items.
namespace treeitem {
constexpr int32_t root = 0;
constexpr int32_t code = 1;
constexpr int32_t reader_items = 2;
constexpr int32_t count = 3;
}  // namespace treeitem

// A node's value as a double when it is a number of any kind.
inline bool tree_node_number(const DataTreeNode* n, double* out) {
  switch (n->value.type) {
    case ty::byte: *out = n->value.v.b; return true;
    case ty::i16: *out = n->value.v.i16; return true;
    case ty::i32: *out = n->value.v.i32; return true;
    case ty::i64: *out = static_cast<double>(n->value.v.i64); return true;
    case ty::dbl: *out = n->value.v.d; return true;
    default: return false;
  }
}
