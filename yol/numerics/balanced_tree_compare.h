// ztrebdf: insertion into a height-balanced (AVL) tree with a caller's comparison. The
// nodes are the caller's records, each beginning with a TreeNode; the key lies
// key_offset bytes from the start of each record. The tree never allocates.
#pragma once
#include <cstdint>

#include "yol/include/balanced_tree.h"

// Compares the keys of two nodes: negative, 0 or positive as a's key is less
// than, equal to or greater than b's.
using TreeCompare = int32_t (*)(const TreeNode* a, const TreeNode* b, int32_t key_length,
                                int32_t key_offset);

// Inserts node into the tree whose root *root holds. Keys are compared through
// compare when given (it receives the new node first); otherwise a negative
// key_length compares the doubles at key_offset and a positive one that many
// bytes as unsigned bytes (a key length of 0 makes every key equal). Answers
// node once inserted, or the node that already holds an equal key (node is then
// not inserted). Null only for a null root reference or node, a negative key
// offset, or a damaged tree (too deep to be balanced, or a balance outside -1..1).
TreeNode* ztrebdf(TreeNode** root, TreeNode* node, int32_t key_length, int32_t key_offset,
                  TreeCompare compare);

// Byte comparison of the two nodes' keys (key_length unsigned bytes); a
// comparison for ztrebdf.
int32_t ztrecc(const TreeNode* a, const TreeNode* b, int32_t key_length, int32_t key_offset);
