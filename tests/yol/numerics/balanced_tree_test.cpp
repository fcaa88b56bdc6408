/*
 * Exercises yolbdf, which inserts a node into a balanced tree or answers the node that already has
 * its key. With length 0 the key is an unsigned 32-bit number, and with a positive length it is
 * that many bytes. Small trees are compared as whole shapes, large ones by walking them and
 * checking order, balances and height. The last test hands over broken trees and bad arguments,
 * which must answer null.
 */
#include "yol/include/balanced_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/core/log.h"

namespace {
// The node comes first so that a TreeNode* can be cast back to its record.
struct Rec {
  TreeNode node;
  uint32_t key;
};
constexpr int32_t kKeyAt = offsetof(Rec, key);

struct NameRec {
  TreeNode node;
  char name[4];
};

uint32_t key_of(const TreeNode* n) { return reinterpret_cast<const Rec*>(n)->key; }

// Checks order, stored balances and the height rule below `n`; answers its height.
int check_avl(const TreeNode* n, int64_t low, int64_t high) {
  if (!n) return 0;
  int64_t k = key_of(n);
  EXPECT_GT(k, low);
  EXPECT_LT(k, high);
  // Each key narrows the open interval for its subtrees, so a key misplaced deep down is caught
  // against every ancestor, and a duplicate fails as well.
  int hl = check_avl(n->left, low, k);
  int hr = check_avl(n->right, k, high);
  EXPECT_EQ(n->balance, hr - hl) << "at key " << k;
  EXPECT_LE(std::abs(hr - hl), 1) << "at key " << k;
  return 1 + std::max(hl, hr);
}
// The bounds -1 and 2^33 lie outside the range of uint32_t, which is why the limits are 64-bit.
int check_avl(const TreeNode* root) { return check_avl(root, -1, int64_t{1} << 33); }

// The whole shape: keys, links and balances, in pre-order.
std::string shape(const TreeNode* n) {
  if (!n) return ".";
  return std::to_string(key_of(n)) + "/" + std::to_string(n->balance) + "(" + shape(n->left) + " " +
         shape(n->right) + ")";
}

class TreeTest : public ::testing::Test {
 protected:
  TreeNode* insert(uint32_t key) {
    // The record is stored even when its key is a duplicate and never gets linked, so recs_.back()
    // is the one just offered.
    recs_.push_back(Rec{{}, key});
    return yolbdf(&root_, &recs_.back().node, 0, kKeyAt);
  }
  TreeNode* root_ = nullptr;
  std::deque<Rec> recs_;  // stable addresses
};

TEST_F(TreeTest, ThreeKeysInAnyOrderRotateToTheMiddleKey) {
  const std::vector<std::vector<uint32_t>> orders = {{1, 2, 3}, {3, 2, 1}, {3, 1, 2}, {1, 3, 2}};
  for (const auto& order : orders) {
    root_ = nullptr;
    for (uint32_t k : order) insert(k);
    // The four orders need, in turn, a left, a right, a left-right and a right-left rotation.
    EXPECT_EQ(shape(root_), "2/0(1/0(. .) 3/0(. .))") << order[0] << order[1] << order[2];
  }
}

TEST_F(TreeTest, DoubleRotationSetsBalancesFromTheGrandchild) {
  // 25 goes under 30, left of 50's left child: a left-right double rotation at 50.
  for (uint32_t k : {50u, 20u, 80u, 10u, 30u, 25u}) insert(k);
  // 30 moves to the top and its child 25 passes to 20. 50 gets nothing on its left and is left
  // with balance 1.
  EXPECT_EQ(shape(root_), "30/0(20/0(10/0(. .) 25/0(. .)) 50/1(. 80/0(. .)))");
  root_ = nullptr;
  for (uint32_t k : {50u, 20u, 80u, 10u, 30u, 35u}) insert(k);
  // Here the child 35 passes to 50 instead, so 20 keeps only 10 and has balance -1.
  EXPECT_EQ(shape(root_), "30/0(20/-1(10/0(. .) .) 50/0(35/0(. .) 80/0(. .)))");
}

TEST_F(TreeTest, DuplicateKeyAnswersTheNodeThereAndChangesNothing) {
  TreeNode* first = nullptr;
  for (uint32_t k : {40u, 20u, 60u, 10u, 30u}) {
    TreeNode* n = insert(k);
    if (k == 30) first = n;
  }
  std::string before = shape(root_);
  TreeNode* again = insert(30);
  EXPECT_EQ(again, first);
  EXPECT_EQ(shape(root_), before);
}

TEST_F(TreeTest, ManyKeysKeepTheTreeBalanced) {
  constexpr uint32_t kCount = 5000;
  for (uint32_t k = 1; k <= kCount; ++k) ASSERT_EQ(key_of(insert(k)), k);
  int height = check_avl(root_);
  // 1.45 * log2(5002) is about 17.8, so at most 17 levels.
  EXPECT_LE(height, static_cast<int>(1.45 * std::log2(kCount + 2.0)));

  // The root is dropped together with the records, since it would otherwise point into freed ones.
  root_ = nullptr;
  recs_.clear();
  uint32_t x = 12345;
  size_t distinct = 0;
  std::vector<bool> seen(1000);
  for (int i = 0; i < 4000; ++i) {
    // Unsigned arithmetic wraps, so the sequence is the same on every run. The low bits of such a
    // generator repeat quickly, and the shift below drops them.
    x = x * 1103515245u + 12345u;
    uint32_t k = (x >> 8) % 1000;
    TreeNode* n = insert(k);
    ASSERT_EQ(key_of(n), k);
    // The offered node comes back exactly when its key is new; otherwise an earlier record does.
    ASSERT_EQ(n == &recs_.back().node, !seen[k]);
    if (!seen[k]) ++distinct;
    seen[k] = true;
  }
  check_avl(root_);
  std::vector<uint32_t> in_order;
  std::vector<const TreeNode*> stack;
  for (const TreeNode* n = root_; n || !stack.empty();) {
    for (; n; n = n->left) stack.push_back(n);
    n = stack.back();
    stack.pop_back();
    in_order.push_back(key_of(n));
    n = n->right;
  }
  EXPECT_EQ(in_order.size(), distinct);
  EXPECT_TRUE(std::is_sorted(in_order.begin(), in_order.end()));
}

TEST_F(TreeTest, IntegerKeysCompareUnsigned) {
  for (uint32_t k : {0x80000000u, 1u, 0xFFFFFFFFu}) insert(k);
  // Compared as signed numbers, 0xFFFFFFFF would be -1, the middle key, and would end up at the
  // root.
  EXPECT_EQ(key_of(root_), 0x80000000u);
  EXPECT_EQ(key_of(root_->left), 1u);
  EXPECT_EQ(key_of(root_->right), 0xFFFFFFFFu);
}

TEST(Yolbdf, ByteKeysCompareAsUnsignedBytesOverTheGivenLength) {
  // The zero byte inside "AB" must not end the comparison, and the fourth byte lies outside the
  // length of 3.
  NameRec recs[] = {{{}, {'\x80', 0, 0, 0}}, {{}, {'\x7f', 0, 0, 0}}, {{}, {'A', 'B', 0, 'x'}},
                    {{}, {'A', 'B', 0, 'y'}}};
  TreeNode* root = nullptr;
  for (auto& r : recs) yolbdf(&root, &r.node, 3, offsetof(NameRec, name));
  // The last differs only beyond the key length: it finds the one before it.
  EXPECT_EQ(yolbdf(&root, &recs[3].node, 3, offsetof(NameRec, name)), &recs[2].node);
  auto name = [](const TreeNode* n) {
    // Plain char may be signed, and 0x80 would then not compare equal to 0x80u.
    return static_cast<unsigned char>(reinterpret_cast<const NameRec*>(n)->name[0]);
  };
  EXPECT_EQ(name(root), 0x7fu);
  EXPECT_EQ(name(root->left), 'A');
  EXPECT_EQ(name(root->right), 0x80u);
}

TEST(Yolbdf, InconsistentTreesAndBadArgumentsAnswerNull) {
  std::string log;
  // The capture writes into a local string, so it has to be switched off before the test returns.
  // The checks in between are EXPECTs, which do not leave early.
  host_log_capture(&log);
  host_debug_log(true);
  Rec loop{{}, 50};
  loop.node.left = &loop.node;  // a cycle: a walk to the left never ends
  TreeNode* root = &loop.node;
  Rec small{{}, 10};
  // 10 sorts below 50, so the walk goes left and meets the same node again. It has to give up by
  // itself.
  EXPECT_EQ(yolbdf(&root, &small.node, 0, kKeyAt), nullptr);
  EXPECT_NE(log.find("ztrebld: invalid compare"), std::string::npos);

  Rec odd{{}, 50};
  odd.node.balance = -999;  // not a balance: a list head handed over as a tree
  root = &odd.node;
  EXPECT_EQ(yolbdf(&root, &small.node, 0, kKeyAt), nullptr);
  host_debug_log(false);
  host_log_capture(nullptr);

  root = nullptr;
  EXPECT_EQ(yolbdf(nullptr, &small.node, 0, kKeyAt), nullptr);
  EXPECT_EQ(yolbdf(&root, nullptr, 0, kKeyAt), nullptr);
  EXPECT_EQ(yolbdf(&root, &small.node, -1, kKeyAt), nullptr);
  EXPECT_EQ(yolbdf(&root, &small.node, 0, -8), nullptr);
  // None of the refused calls may have linked the node.
  EXPECT_EQ(root, nullptr);
}
}  // namespace
