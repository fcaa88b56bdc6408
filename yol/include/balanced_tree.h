// yolbdf: insertion into a height-balanced binary tree whose nodes the caller embeds at
// the start of its own records. The tree never allocates: the caller owns the
// root pointer and every node.
#pragma once
#include <cstdint>

struct TreeNode {
  TreeNode* left;
  TreeNode* right;
  int16_t balance;  // -1 left subtree higher, 0 equal, +1 right subtree higher
};

// Inserts `node` into the tree headed by `*root`. The key lies `key_offset`
// bytes from the start of each node: an unsigned 32-bit integer when
// `key_length` is 0, else that many bytes compared as unsigned bytes.
// Answers the node already holding an equal key (the tree is then unchanged),
// else `node` once inserted; null for bad arguments or an inconsistent tree.
TreeNode* yolbdf(TreeNode** root, TreeNode* node, int32_t key_length, int32_t key_offset);

// Does nothing; its calls are timed to measure the cost of a call.
int32_t yolbdf2();
