// The instance data of YOL.DATATREE and the routines its two files share:
// datatree.cpp (nodes, readers, delivery) and datatree_store.cpp (the stored
// form, its replay and the dump).
#pragma once
#include <cstdint>

#include "yol/data/data_object.h"
#include "yol/include/data_tree.h"

// Named apart from the host's tree links (TreeData): one name, one type in a program.
struct DataTreeData : DsuperData {
  DataTreeNode* root;                  // 328
  int32_t last_level;              // level of the most recent node, 0 while empty
  int32_t level_slots;             // 10 at creation, doubled as levels deepen
  DataTreeNode** levels;               // slot k-1: the most recent node of level k
  TreeTransferRecord* free_records;
  TreeTransferRecord* first_reader;
  TreeTransferRecord* last_reader;
  AttributeItem delivery[treeitem::count];
  NodeChunk* chunk;                // newest first
  int32_t nodes_per_chunk;         // 20 at creation
  int32_t node_count;              // 327
  int32_t own_pool;                // the tree made its pool: it goes with the tree (a pool
                                   // handed in with 118 is the caller's)
};

inline DataTreeData* tree_of(Object* o) {
  return reinterpret_cast<DataTreeData*>(reinterpret_cast<char*>(o) + sizeof(Object));
}

namespace treestatus {
constexpr Status level_order = -26;  // a level below 1, a jump, or a second root
}  // namespace treestatus

// 325, 2154, 323 (datatree_store.cpp).
Status datatree_dump(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status datatree_persist_data(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
Status datatree_start_source(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
