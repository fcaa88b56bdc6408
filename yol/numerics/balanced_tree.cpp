// Insertion into a height-balanced binary tree (yolbdf): keys compared as
// unsigned integers or bytes; the caller owns every node.
#include "yol/include/balanced_tree.h"

#include <cstring>

#include "host/core/log.h"
#include "yol/numerics/balanced_tree_compare.h"

namespace {
int32_t compare_keys(const TreeNode* a, const TreeNode* b, int32_t length, int32_t offset) {
  if (length != 0) return ztrecc(a, b, length, offset);
  uint32_t x = 0, y = 0;
  std::memcpy(&x, reinterpret_cast<const unsigned char*>(a) + offset, sizeof x);
  std::memcpy(&y, reinterpret_cast<const unsigned char*>(b) + offset, sizeof y);
  return x < y ? -1 : (x > y ? 1 : 0);
}
}  // namespace

TreeNode* yolbdf(TreeNode** root, TreeNode* node, int32_t key_length, int32_t key_offset) {
  if (!root || !node || key_length < 0 || key_offset < 0) return nullptr;
  TreeNode* found = ztrebdf(root, node, key_length, key_offset, compare_keys);
  if (!found) xebug("ztrebld: invalid compare");
  return found;
}

int32_t yolbdf2() { return 0; }
