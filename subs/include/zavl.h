// Threaded AVL trees over nodes the caller allocates and owns, keyed by arrays
// of signed 32-bit integers inside the nodes. The routines hold no state,
// never allocate and never recurse: a tree is its root word, kept by the
// caller. Empty child links are threads to the in-order neighbour, so walks
// need neither a stack nor parent links and may start from any node.
//
// Link words: bit 0 clear, a child (never zero in a linked node); bit 0 set,
// a thread whose value less bit 0 is the predecessor (left link) or successor
// (right link), 1 alone meaning none. Nodes are therefore 2-byte aligned.
//
// List form (zavl2list): every link is a thread, in key order; a list can be
// walked (first, last, next) but not searched or inserted into.
#pragma once
#include <cstdint>

// The header every node begins with; the rest of the node is the caller's.
struct ZavlNode {
  uintptr_t link[2];  // left, right
  int16_t balance;    // height of the right subtree minus the left's: -1, 0, +1
};

// Links `node` in unless a node with an equal key is there: returns that node
// (nothing changed, `node` untouched) or `node`.
ZavlNode* zavl_add_inta(ZavlNode** root, ZavlNode* node, int32_t key_offset, int32_t n);
// The node whose key equals `key` (n integers), or null.
ZavlNode* zavl_find_inta(ZavlNode* root, const int32_t* key, int32_t key_offset, int32_t n);
// Unlinks the node whose key equals `key` and answers it with both links zero;
// null when absent. The node is not freed.
ZavlNode* zavl_rem_inta(ZavlNode** root, const int32_t* key, int32_t key_offset, int32_t n);
// The smallest (first) and largest (last) node reachable from a node of a tree
// or a list; null for null.
ZavlNode* zavl_first_node(ZavlNode* node);
ZavlNode* zavl_last_node(ZavlNode* node);
// In-order neighbours; null past either end.
ZavlNode* zavl_next_node(ZavlNode* node);
ZavlNode* zavl_prev_node(ZavlNode* node);
// Turns the tree into list form; answers its first node (null when empty).
ZavlNode* zavl2list(ZavlNode* root);
