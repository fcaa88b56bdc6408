/*
 * Inserts caller-owned entries into trees with ztrebdf and checks shape, order and stored
 * balances. The function links the node it is given and answers it, or answers the node already
 * there when the key is equal. Length -1 is used for double keys and length 8 for byte keys, both
 * found by their offset from the node, and a comparison function may replace the built-in order.
 * The tree holds pointers into the entries, so these must not move while it is in use.
 */
#include "yol/numerics/balanced_tree_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

namespace {
// The node has to stay the first member: the tests cast a TreeNode* straight back to its Entry,
// and the key offsets are counted from the same address.
struct Entry {
  TreeNode node;
  double value;
  char name[8];
};
constexpr int32_t kValue = offsetof(Entry, value);
constexpr int32_t kName = offsetof(Entry, name);

// Height of the subtree; checks every balance on the way (-1 when one is wrong).
int height(const TreeNode* n) {
  if (!n) return 0;
  int l = height(n->left), r = height(n->right);
  // Balance is right height minus left height. This only compares the stored number with the real
  // one: a node with heights 0 and 2 and balance 2 would pass, so the callers check the height as
  // well.
  if (l < 0 || r < 0 || r - l != n->balance) return -1;
  return 1 + std::max(l, r);
}

void in_order(const TreeNode* n, std::vector<double>* out) {
  if (!n) return;
  in_order(n->left, out);
  out->push_back(reinterpret_cast<const Entry*>(n)->value);
  in_order(n->right, out);
}

TEST(BalancedTree, IncreasingKeysStayBalanced) {
  constexpr int kCount = 1000;
  // Sized once, up front, because growing the vector would move nodes that are already linked.
  std::vector<Entry> entries(kCount);
  TreeNode* root = nullptr;
  for (int i = 0; i < kCount; ++i) {
    entries[static_cast<size_t>(i)].value = i;
    ASSERT_EQ(ztrebdf(&root, &entries[static_cast<size_t>(i)].node, -1, kValue, nullptr),
              &entries[static_cast<size_t>(i)].node);
  }
  int h = height(root);
  ASSERT_GT(h, 0) << "a balance does not match the subtree heights";
  // The height limit of an AVL tree: 1.44 * log2(1002) is about 14.35, so at most 14 levels, where
  // an unbalanced chain would have 1000.
  EXPECT_LE(h, static_cast<int>(1.44 * std::log2(kCount + 2)));
  std::vector<double> keys;
  in_order(root, &keys);
  EXPECT_EQ(keys.size(), static_cast<size_t>(kCount));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(BalancedTree, RotationsAtTheRootAndEqualKeys) {
  // 1, 2, 3 (single rotation) and 3, 1, 2 (double rotation) both leave 2 at the root.
  for (const std::vector<double>& order : {std::vector<double>{1, 2, 3}, std::vector<double>{3, 1, 2}}) {
    Entry e[3]{};
    TreeNode* root = nullptr;
    for (size_t i = 0; i < 3; ++i) {
      e[i].value = order[i];
      ztrebdf(&root, &e[i].node, -1, kValue, nullptr);
    }
    EXPECT_EQ(reinterpret_cast<Entry*>(root)->value, 2);
    EXPECT_EQ(height(root), 2);
  }
  // An equal key answers the node already there and inserts nothing.
  Entry a{}, b{};
  a.value = b.value = 5;
  TreeNode* root = nullptr;
  ztrebdf(&root, &a.node, -1, kValue, nullptr);
  EXPECT_EQ(ztrebdf(&root, &b.node, -1, kValue, nullptr), &a.node);
  EXPECT_EQ(root, &a.node);
  EXPECT_EQ(a.node.left, nullptr);
  EXPECT_EQ(a.node.right, nullptr);
  EXPECT_EQ(ztrebdf(nullptr, &b.node, -1, kValue, nullptr), nullptr);
}

// Negating turns the order round and leaves 0 as 0, so equal keys are still recognised.
int32_t reverse(const TreeNode* a, const TreeNode* b, int32_t length, int32_t offset) {
  return -ztrecc(a, b, length, offset);
}

TEST(BalancedTree, ByteKeysAndACallersComparison) {
  const char* names[] = {"pear", "apple", "fig", "kiwi", "Zebra", "apple2"};
  std::vector<Entry> entries(std::size(names));
  TreeNode* bytes = nullptr;
  for (size_t i = 0; i < entries.size(); ++i) {
    // strncpy fills the rest of the 8 bytes with zeros, so the full-length comparison never meets
    // leftover bytes.
    std::strncpy(entries[i].name, names[i], sizeof entries[i].name);
    ztrebdf(&bytes, &entries[i].node, 8, kName, nullptr);
  }
  EXPECT_GT(height(bytes), 0);
  // The smallest byte key ("Zebra": upper case sorts first) is the leftmost.
  const TreeNode* n = bytes;
  while (n->left) n = n->left;
  EXPECT_STREQ(reinterpret_cast<const Entry*>(n)->name, "Zebra");

  TreeNode* reversed = nullptr;
  // Links the same nodes into a second tree, which overwrites their links: bytes must not be
  // walked after this.
  for (auto& e : entries) ztrebdf(&reversed, &e.node, 8, kName, reverse);
  n = reversed;
  while (n->left) n = n->left;
  EXPECT_STREQ(reinterpret_cast<const Entry*>(n)->name, "pear");
  Entry again{};
  std::strncpy(again.name, "fig", sizeof again.name);
  EXPECT_STREQ(reinterpret_cast<Entry*>(ztrebdf(&reversed, &again.node, 8, kName, reverse))->name, "fig");
  // The name alone could not tell the two "fig" entries apart, so the address is compared too.
  EXPECT_NE(ztrebdf(&reversed, &again.node, 8, kName, reverse), &again.node);
}
}  // namespace
