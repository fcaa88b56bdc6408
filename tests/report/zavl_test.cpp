// The threaded AVL routines against std::map as the oracle: random,
// ascending, descending and repeating inserts, removals, walks both ways,
// the threads of every node, the height bound and the list form.
#include <gtest/gtest.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <map>
#include <random>
#include <vector>

#include "subs/include/zavl.h"

namespace {
// `links` stands first, so a pointer to it and a pointer to its Node are the same address; the
// casts in `as_node` and `key_of` rest on that.
struct Node {
  ZavlNode links;
  int32_t key[3];
  int serial;  // which insertion made it
};
constexpr int32_t kOffset = static_cast<int32_t>(offsetof(Node, key));
using Key = std::array<int32_t, 3>;

Node* as_node(ZavlNode* n) { return reinterpret_cast<Node*>(n); }
Key key_of(const ZavlNode* n) {
  const Node* x = reinterpret_cast<const Node*>(n);
  return {x->key[0], x->key[1], x->key[2]};
}
// Bit 0 of a link tells a thread from a child pointer; node addresses are even, which leaves that
// bit free.
bool thread(uintptr_t link) { return link & 1u; }
ZavlNode* target(uintptr_t link) { return reinterpret_cast<ZavlNode*>(link & ~uintptr_t{1}); }

// Checks balances, heights and threads of a subtree; answers its height.
// `before` and `after` are the in-order neighbours outside the subtree.
int check(const ZavlNode* n, const ZavlNode* before, const ZavlNode* after) {
  int left = 0, right = 0;
  // Going left makes this node the `after` neighbour of the subtree, and going right makes it
  // `before`. A leaf has two threads, so both heights stay 0 and it answers 1.
  if (thread(n->link[0])) EXPECT_EQ(target(n->link[0]), before) << "left thread";
  else left = check(target(n->link[0]), before, n);
  if (thread(n->link[1])) EXPECT_EQ(target(n->link[1]), after) << "right thread";
  else right = check(target(n->link[1]), n, after);
  EXPECT_EQ(n->balance, right - left);
  EXPECT_LE(std::abs(right - left), 1);
  return 1 + std::max(left, right);
}

// Runs each change on the tree and on the map together, so that `verify` can compare the two at
// any point.
class Tree {
 public:
  ZavlNode* root = nullptr;
  // Owns every node offered, also the refused and the removed ones, so no pointer held by the tree
  // dangles. A node's serial is its index here.
  std::vector<std::unique_ptr<Node>> nodes;
  std::map<Key, int> oracle;

  void add(const Key& k) {
    auto n = std::make_unique<Node>();
    n->key[0] = k[0], n->key[1] = k[1], n->key[2] = k[2];
    n->serial = static_cast<int>(nodes.size());
    const Node before = *n;
    ZavlNode* got = zavl_add_inta(&root, &n->links, kOffset, 3);
    // A repeated key leaves the map's entry as it was, so the map keeps the first serial, just as
    // the tree must keep the first node.
    auto [it, fresh] = oracle.emplace(k, n->serial);
    if (fresh) {
      EXPECT_EQ(got, &n->links);
    } else {
      EXPECT_EQ(as_node(got)->serial, it->second) << "the node already there";
      EXPECT_EQ(std::memcmp(&before, n.get(), sizeof before), 0) << "the offered node is untouched";
    }
    nodes.push_back(std::move(n));
  }

  void remove(const Key& k) {
    ZavlNode* got = zavl_rem_inta(&root, k.data(), kOffset, 3);
    auto it = oracle.find(k);
    if (it == oracle.end()) {
      EXPECT_EQ(got, nullptr);
      return;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(as_node(got)->serial, it->second);
    EXPECT_EQ(got->link[0], 0u);
    EXPECT_EQ(got->link[1], 0u);
    oracle.erase(it);
  }

  // Order both ways, find, threads, balances and the height bound.
  void verify() {
    if (oracle.empty()) {
      EXPECT_EQ(root, nullptr);
      return;
    }
    const int height = check(root, nullptr, nullptr);
    // The worst-case height of an AVL tree of n nodes. For 6 keys the bound is about 3.99, so
    // height 4 fails; for 7 it is about 4.24, and 4 passes.
    EXPECT_LE(height, 1.4405 * std::log2(oracle.size() + 2.0) - 0.3277 + 1e-9);
    auto it = oracle.begin();
    for (ZavlNode* n = zavl_first_node(root); n; n = zavl_next_node(n), ++it) {
      // Ends the walk before `it` is dereferenced past the map's end, should the tree hold too
      // many nodes.
      ASSERT_NE(it, oracle.end());
      EXPECT_EQ(key_of(n), it->first);
      EXPECT_EQ(as_node(n)->serial, it->second);
      EXPECT_EQ(zavl_find_inta(root, it->first.data(), kOffset, 3), n);
    }
    EXPECT_EQ(it, oracle.end());
    auto back = oracle.rbegin();
    for (ZavlNode* n = zavl_last_node(root); n; n = zavl_prev_node(n), ++back) EXPECT_EQ(key_of(n), back->first);
    EXPECT_EQ(back, oracle.rend());
  }

  void verify_list() {
    // The conversion turns the child links into threads, so `verify`, which expects a balanced
    // tree, must come before this and not after.
    ZavlNode* first = zavl2list(root);
    auto it = oracle.begin();
    ZavlNode* previous = nullptr;
    for (ZavlNode* n = first; n; previous = n, n = zavl_next_node(n), ++it) {
      ASSERT_NE(it, oracle.end());
      EXPECT_EQ(key_of(n), it->first);
      EXPECT_TRUE(thread(n->link[0]) && thread(n->link[1])) << "every link of a list is a thread";
      EXPECT_EQ(target(n->link[0]), previous);
      EXPECT_EQ(zavl_first_node(n), first);
    }
    EXPECT_EQ(it, oracle.end());
    EXPECT_EQ(zavl_last_node(first), previous);
  }
};

enum class Order { random, ascending, descending, repeating };

Key key_for(Order order, int i, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> any(-50, 50);
  switch (order) {
    case Order::random: return {any(rng), any(rng), any(rng)};
    // Steps through the second element and carries into the first: 99 gives {-5, 99, 0} and 100
    // gives {-4, 0, 0}, so each key is greater than the last.
    case Order::ascending: return {i / 100 - 5, i % 100, 0};
    case Order::descending: return {5 - i / 100, -(i % 100), 7};
    // The remainders by 7 and by 5 repeat together after 35 steps, so only 35 keys are distinct
    // and later inserts meet a node already there.
    case Order::repeating: return {i % 7 - 3, (i * 13) % 5, -1};
  }
  return {};
}

class ZavlOracle : public ::testing::TestWithParam<Order> {};

TEST_P(ZavlOracle, InsertsWalksAndRemovesAsTheMapDoes) {
  std::mt19937 rng(20261214);
  Tree t;
  for (int i = 0; i < 1500; ++i) {
    t.add(key_for(GetParam(), i, rng));
    if (i % 97 == 0) t.verify();
  }
  t.verify();
  // Half the keys go, present and absent ones mixed, then the rest.
  std::vector<Key> keys;
  // The keys are copied out because `remove` erases from the map.
  for (const auto& [k, v] : t.oracle) keys.push_back(k);
  std::shuffle(keys.begin(), keys.end(), rng);
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i == keys.size() / 2) t.verify();
    t.remove(keys[i]);
    // Never present: no order makes a first element above 50.
    t.remove({99, 99, static_cast<int32_t>(i)});
    if (i % 53 == 0) t.verify();
  }
  t.verify();
  EXPECT_EQ(t.root, nullptr) << "removing the last node empties the root word";
  // Inserting again shows that the emptied root word can be used for a new tree.
  for (int i = 0; i < 300; ++i) t.add(key_for(GetParam(), i, rng));
  t.verify();
  t.verify_list();
}

INSTANTIATE_TEST_SUITE_P(Orders, ZavlOracle,
                         ::testing::Values(Order::random, Order::ascending, Order::descending, Order::repeating));

TEST(Zavl, KeysCompareSignedElementByElement) {
  Tree t;
  // Negative first elements must sort before 0, which an unsigned comparison would get wrong. The
  // lowest int32_t in second place still sorts last, because the first element, 1, decides.
  for (Key k : {Key{0, 0, 1}, Key{0, 0, -1}, Key{0, 0, 0}, Key{-2, 5, 5}, Key{-1, -9, 0}, Key{1, -2147483647 - 1, 0},
                Key{0, 2147483647, 0}})
    t.add(k);
  t.verify();
  std::vector<Key> order;
  for (ZavlNode* n = zavl_first_node(t.root); n; n = zavl_next_node(n)) order.push_back(key_of(n));
  EXPECT_EQ(order, (std::vector<Key>{{-2, 5, 5}, {-1, -9, 0}, {0, 0, -1}, {0, 0, 0}, {0, 0, 1}, {0, 2147483647, 0},
                                     {1, -2147483647 - 1, 0}}));
}

TEST(Zavl, OneNodeTreeAndEmptyTree) {
  Tree t;
  const Key k{1, 2, 3};
  EXPECT_EQ(zavl_find_inta(nullptr, k.data(), kOffset, 3), nullptr);
  EXPECT_EQ(zavl_rem_inta(&t.root, k.data(), kOffset, 3), nullptr);
  EXPECT_EQ(zavl2list(nullptr), nullptr);
  for (auto f : {zavl_first_node, zavl_last_node, zavl_next_node, zavl_prev_node}) EXPECT_EQ(f(nullptr), nullptr);
  t.add(k);
  // A null pointer with the thread bit set: there is no neighbour on that side.
  EXPECT_EQ(t.root->link[0], 1u);
  EXPECT_EQ(t.root->link[1], 1u);
  EXPECT_EQ(zavl_next_node(t.root), nullptr);
  EXPECT_EQ(zavl_prev_node(t.root), nullptr);
  // Differs from the stored key in the last element only, so all three must be compared to miss
  // it.
  t.remove({1, 2, 4});
  EXPECT_NE(t.root, nullptr) << "an absent key leaves the tree";
  t.remove(k);
  EXPECT_EQ(t.root, nullptr);
}
}  // namespace
