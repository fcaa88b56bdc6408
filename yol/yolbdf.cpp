#include "yol/yolbdf.h"

#include <cstring>

#include "host/log.h"

namespace {
// No consistent balanced tree that fits in memory comes near this depth; a
// deeper walk means the links form a cycle or a degenerate chain.
constexpr int kMaxDepth = 128;

int compare_keys(const TreeNode* a, const TreeNode* b, int32_t length, int32_t offset) {
  const auto* ka = reinterpret_cast<const unsigned char*>(a) + offset;
  const auto* kb = reinterpret_cast<const unsigned char*>(b) + offset;
  if (length == 0) {
    uint32_t x = 0, y = 0;
    std::memcpy(&x, ka, sizeof x);
    std::memcpy(&y, kb, sizeof y);
    return x < y ? -1 : (x > y ? 1 : 0);
  }
  int c = std::memcmp(ka, kb, static_cast<size_t>(length));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TreeNode*& link(TreeNode* n, int direction) { return direction < 0 ? n->left : n->right; }

TreeNode* inconsistent() {
  xebug("ztrebld: invalid compare");
  return nullptr;
}

// Rebalances the subtree under `top`, which leans twice towards `d`; answers
// the subtree's new root.
TreeNode* rotate(TreeNode* top, int d) {
  TreeNode* child = link(top, d);
  if (child->balance == d) {
    link(top, d) = link(child, -d);
    link(child, -d) = top;
    top->balance = 0;
    child->balance = 0;
    return child;
  }
  TreeNode* grand = link(child, -d);
  link(child, -d) = link(grand, d);
  link(grand, d) = child;
  link(top, d) = link(grand, -d);
  link(grand, -d) = top;
  top->balance = static_cast<int16_t>(grand->balance == d ? -d : 0);
  child->balance = static_cast<int16_t>(grand->balance == -d ? d : 0);
  grand->balance = 0;
  return grand;
}
}  // namespace

TreeNode* yolbdf(TreeNode** root, TreeNode* node, int32_t key_length, int32_t key_offset) {
  if (!root || !node || key_length < 0 || key_offset < 0) return nullptr;
  node->left = nullptr;
  node->right = nullptr;
  node->balance = 0;
  if (!*root) {
    *root = node;
    return node;
  }
  // Walk down; remember the deepest node whose balance is not 0 and its parent.
  TreeNode* point = *root;
  TreeNode* point_parent = nullptr;
  TreeNode* parent = nullptr;
  TreeNode* cur = *root;
  int c = 0;
  for (int depth = 0; cur; ++depth) {
    if (depth > kMaxDepth) return inconsistent();
    c = compare_keys(node, cur, key_length, key_offset);
    if (c == 0) return cur;
    if (cur->balance < -1 || cur->balance > 1) return inconsistent();
    if (cur->balance != 0) {
      point = cur;
      point_parent = parent;
    }
    parent = cur;
    cur = link(cur, c);
  }
  link(parent, c) = node;

  // Mark the path below the balance point with the side it leans to.
  int d = compare_keys(node, point, key_length, key_offset);
  if (d == 0) return inconsistent();
  for (cur = link(point, d); cur != node;) {
    int step = compare_keys(node, cur, key_length, key_offset);
    if (step == 0) return inconsistent();
    cur->balance = static_cast<int16_t>(step);
    cur = link(cur, step);
  }

  if (point->balance == 0) {
    point->balance = static_cast<int16_t>(d);
  } else if (point->balance == -d) {
    point->balance = 0;
  } else {
    TreeNode* top = rotate(point, d);
    if (!point_parent) *root = top;
    else if (point_parent->left == point) point_parent->left = top;
    else point_parent->right = top;
  }
  return node;
}

int32_t yolbdf2() { return 0; }
