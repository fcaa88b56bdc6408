// Insertion into a height-balanced binary tree with a caller's comparison
// (ztrebdf).
#include "yol/numerics/balanced_tree_compare.h"

#include <cstring>

#include "host/core/assert.h"

namespace {
// A balanced tree that fits in memory stays far below this depth; a deeper walk
// means the links are damaged (a cycle or a degenerate chain).
constexpr int kMaxDepth = 128;

const unsigned char* key_of(const TreeNode* n, int32_t offset) {
  return reinterpret_cast<const unsigned char*>(n) + offset;
}

int32_t compare_doubles(const TreeNode* a, const TreeNode* b, int32_t, int32_t offset) {
  double x = 0, y = 0;
  std::memcpy(&x, key_of(a, offset), sizeof x);
  std::memcpy(&y, key_of(b, offset), sizeof y);
  if (x < y) return -1;
  if (x > y) return 1;
  // NaNs order after every number and equal to each other.
  bool nx = x != x, ny = y != y;
  return nx == ny ? 0 : (nx ? 1 : -1);
}

TreeNode*& child(TreeNode* n, int d) { return d < 0 ? n->left : n->right; }

// Rebalances the subtree under top, which became two higher towards d; answers
// the subtree's new root.
TreeNode* rotate(TreeNode* top, int d) {
  TreeNode* c = child(top, d);
  if (c->balance == d) {
    child(top, d) = child(c, -d);
    child(c, -d) = top;
    top->balance = 0;
    c->balance = 0;
    return c;
  }
  TreeNode* g = child(c, -d);
  child(c, -d) = child(g, d);
  child(g, d) = c;
  child(top, d) = child(g, -d);
  child(g, -d) = top;
  top->balance = static_cast<int16_t>(g->balance == d ? -d : 0);
  c->balance = static_cast<int16_t>(g->balance == -d ? d : 0);
  g->balance = 0;
  return g;
}
}  // namespace

int32_t ztrecc(const TreeNode* a, const TreeNode* b, int32_t key_length, int32_t key_offset) {
  if (!a || !b || key_length <= 0 || key_offset < 0) return 0;
  int c = std::memcmp(key_of(a, key_offset), key_of(b, key_offset), static_cast<size_t>(key_length));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TreeNode* ztrebdf(TreeNode** root, TreeNode* node, int32_t key_length, int32_t key_offset,
                  TreeCompare compare) {
  if (!root || !node || key_offset < 0) return nullptr;
  if (!compare) compare = key_length < 0 ? compare_doubles : ztrecc;
  node->left = nullptr;
  node->right = nullptr;
  node->balance = 0;
  // Walk down, noting each step's direction and the deepest node out of balance
  // (the balance point) with the link that holds it.
  int8_t steps[kMaxDepth];
  int depth = 0, point_depth = 0;
  TreeNode** point_link = root;
  TreeNode** link = root;
  while (TreeNode* cur = *link) {
    if (depth == kMaxDepth || cur->balance < -1 || cur->balance > 1) return nullptr;
    int32_t c = compare(node, cur, key_length, key_offset);
    if (c == 0) return cur;
    if (cur->balance != 0) {
      point_link = link;
      point_depth = depth;
    }
    steps[depth++] = static_cast<int8_t>(c < 0 ? -1 : 1);
    link = &child(cur, steps[depth - 1]);
  }
  *link = node;
  if (node == *root) return node;
  // Below the balance point every node was balanced: it now leans to the new node.
  TreeNode* point = *point_link;
  TreeNode* p = child(point, steps[point_depth]);
  for (int i = point_depth + 1; p != node; ++i) {
    p->balance = steps[i];
    p = child(p, steps[i]);
  }
  const int d = steps[point_depth];
  if (point->balance == 0) point->balance = static_cast<int16_t>(d);
  else if (point->balance == -d) point->balance = 0;
  else *point_link = rotate(point, d);
  YOL_ASSERT((*point_link)->balance >= -1 && (*point_link)->balance <= 1);
  return node;
}
