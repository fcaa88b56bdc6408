// COLLECTION.TREE: objects linked into a tree. Every instance begins its data
// block with TreeData, which the tree's methods keep; a derived class reads
// the links but changes them only through the tree's methods.
//
// Selectors:
//   new (3), delete (4)  a deleted node first deletes its children (they belong
//                        to it), then leaves its parent's list;
//   attach (194)         on the parent: item [0] the child (an object), item [1]
//                        an int32 position, 1-based; -1, an absent item or a
//                        position past the end appends. A child hanging under
//                        another node leaves that list first; a node cannot
//                        become a child of itself or of one of its descendants;
//   detach (242)         takes the receiver out of its parent's list; item [0],
//                        when given, receives the former parent. A receiver
//                        that hangs nowhere answers 0x80008023;
//   child_at (236)       item [0] an object out-item, item [1] an int32
//                        position, 1-based: the child there, or none;
//   children (248)       item [0] of type 26 receives the children: an array
//                        from the receiver's pool that the caller frees, its
//                        length the count (a tree of more than 65535 children
//                        answers 0x80008015).
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/status.h"

struct TreeData {
  Object* parent;       // the node this one hangs under; none for a root
  Object* last_child;   // the end of the child list, for appending
  Object* next;         // the next child of the same parent
  Object* first_child;
  int32_t child_count;
  int32_t reserved;
};
static_assert(sizeof(TreeData) == 40);

namespace tree_st {
constexpr Status not_attached = st::make(0x80008023u);  // detach: the node hangs nowhere
}

// Type 26: an array of object references (length = count, pointer = array).
constexpr uint16_t kTreeChildArrayType = 26;

Status collection_tree_setup(ClassRequest* request);  // COLLECTION.TREE

// The tree links of any instance of a class derived from COLLECTION.TREE.
inline TreeData* tree_data(Object* node) { return node ? data_of<TreeData>(node, node->cls) : nullptr; }

// Walks the nodes below `root` depth first, each node before its children and
// children in their order; the root itself is not visited, a null root has no
// nodes. The tree must not change during the walk.
class TreePreorder {
 public:
  explicit TreePreorder(Object* root) { push_children(root); }
  // The next node, or null when the walk is over.
  Object* next() {
    if (stack_.empty()) return nullptr;
    Object* node = stack_.back();
    stack_.pop_back();
    push_children(node);
    return node;
  }
  // Whether nodes remain after the last one given.
  bool more() const { return !stack_.empty(); }

 private:
  void push_children(Object* node) {
    const auto at = static_cast<std::ptrdiff_t>(stack_.size());
    for (Object* c = node ? tree_data(node)->first_child : nullptr; c; c = tree_data(c)->next) stack_.push_back(c);
    std::reverse(stack_.begin() + at, stack_.end());
  }
  std::vector<Object*> stack_;
};
