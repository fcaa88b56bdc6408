// zavl_*: the threaded AVL routines (see zavl.h). Insertion and removal keep
// the search path in a fixed array on the stack; no AVL tree that fits in
// memory is deeper than it.
#include "subs/include/zavl.h"

#include "host/core/assert.h"

namespace {
// 1.44 log2(2^64) is below 93.
constexpr int kMaxDepth = 96;

bool is_thread(uintptr_t link) { return (link & 1u) != 0; }
ZavlNode* target(uintptr_t link) { return reinterpret_cast<ZavlNode*>(link & ~uintptr_t{1}); }
uintptr_t child_link(const ZavlNode* n) { return reinterpret_cast<uintptr_t>(n); }
uintptr_t thread_to(const ZavlNode* n) { return reinterpret_cast<uintptr_t>(n) | 1u; }
ZavlNode* child(const ZavlNode* n, int side) { return is_thread(n->link[side]) ? nullptr : target(n->link[side]); }

const int32_t* key_of(const ZavlNode* n, int32_t offset) {
  return reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(n) + offset);
}

int compare(const int32_t* a, const int32_t* b, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return 0;
}

// The last node of a subtree along its `side` children.
ZavlNode* extreme(ZavlNode* n, int side) {
  while (ZavlNode* c = child(n, side)) n = c;
  return n;
}

// The search path: each node passed and the side taken from it.
struct Path {
  ZavlNode* node[kMaxDepth];
  int side[kMaxDepth];
  int depth = 0;

  void push(ZavlNode* n, int s) {
    YOL_ASSERT(depth < kMaxDepth);
    node[depth] = n;
    side[depth] = s;
    ++depth;
  }
  // Stores a subtree's new top where the path's entry i hangs it (the root word below 0).
  void hang(ZavlNode** root, int i, ZavlNode* top) const {
    if (i < 0) *root = top;
    else node[i]->link[side[i]] = child_link(top);
  }
};

// Restores balance at `a`, out of balance by two on `side`; answers the
// subtree's new top. A single rotation over a balanced child (only after a
// removal) leaves the subtree's height as it was: the balances say so.
ZavlNode* rotate(ZavlNode* a, int side) {
  const int inner = 1 - side;
  const int16_t lean = side ? 1 : -1;
  ZavlNode* b = child(a, side);
  YOL_ASSERT(b != nullptr);
  if (b->balance == -lean) {
    ZavlNode* g = child(b, inner);
    YOL_ASSERT(g != nullptr);
    b->link[inner] = is_thread(g->link[side]) ? thread_to(g) : g->link[side];
    a->link[side] = is_thread(g->link[inner]) ? thread_to(g) : g->link[inner];
    g->link[side] = child_link(b);
    g->link[inner] = child_link(a);
    a->balance = g->balance == lean ? static_cast<int16_t>(-lean) : int16_t{0};
    b->balance = g->balance == -lean ? lean : int16_t{0};
    g->balance = 0;
    return g;
  }
  a->link[side] = is_thread(b->link[inner]) ? thread_to(b) : b->link[inner];
  b->link[inner] = child_link(a);
  if (b->balance == 0) {
    b->balance = static_cast<int16_t>(-lean);
    a->balance = lean;
  } else {
    b->balance = 0;
    a->balance = 0;
  }
  return b;
}

// After a removal: the subtree on `side` of the path's entries got shorter.
void retrace_removal(ZavlNode** root, Path& path) {
  for (int i = path.depth - 1; i >= 0; --i) {
    ZavlNode* y = path.node[i];
    const int side = path.side[i];
    const int16_t lean = side ? 1 : -1;
    if (y->balance == 0) {
      y->balance = static_cast<int16_t>(-lean);
      return;
    }
    if (y->balance == lean) {
      y->balance = 0;
      continue;
    }
    const bool same_height = child(y, 1 - side)->balance == 0;
    path.hang(root, i - 1, rotate(y, 1 - side));
    if (same_height) return;
  }
}
}  // namespace

ZavlNode* zavl_add_inta(ZavlNode** root, ZavlNode* node, int32_t key_offset, int32_t n) {
  YOL_ASSERT(root && node && (reinterpret_cast<uintptr_t>(node) & 1u) == 0);
  if (!*root) {
    node->link[0] = node->link[1] = 1;
    node->balance = 0;
    *root = node;
    return node;
  }
  const int32_t* key = key_of(node, key_offset);
  Path path;
  ZavlNode* p = *root;
  for (;;) {
    const int c = compare(key, key_of(p, key_offset), n);
    if (c == 0) return p;
    const int side = c > 0;
    path.push(p, side);
    if (is_thread(p->link[side])) break;
    p = target(p->link[side]);
  }
  const int side = path.side[path.depth - 1];
  node->link[side] = p->link[side];
  node->link[1 - side] = thread_to(p);
  node->balance = 0;
  p->link[side] = child_link(node);
  for (int i = path.depth - 1; i >= 0; --i) {
    ZavlNode* a = path.node[i];
    const int16_t lean = path.side[i] ? 1 : -1;
    if (a->balance == 0) {
      a->balance = lean;
      continue;
    }
    if (a->balance == -lean) a->balance = 0;
    else path.hang(root, i - 1, rotate(a, path.side[i]));
    break;
  }
  return node;
}

ZavlNode* zavl_find_inta(ZavlNode* root, const int32_t* key, int32_t key_offset, int32_t n) {
  for (ZavlNode* p = root; p;) {
    const int c = compare(key, key_of(p, key_offset), n);
    if (c == 0) return p;
    p = child(p, c > 0);
  }
  return nullptr;
}

ZavlNode* zavl_rem_inta(ZavlNode** root, const int32_t* key, int32_t key_offset, int32_t n) {
  YOL_ASSERT(root != nullptr);
  Path path;
  ZavlNode* p = *root;
  while (p) {
    const int c = compare(key, key_of(p, key_offset), n);
    if (c == 0) break;
    path.push(p, c > 0);
    p = child(p, c > 0);
  }
  if (!p) return nullptr;
  const int at = path.depth;  // p's place: the entry at - 1 holds it
  ZavlNode* left = child(p, 0);
  ZavlNode* right = child(p, 1);
  if (!right) {
    if (left) {
      extreme(left, 1)->link[1] = p->link[1];
      path.hang(root, at - 1, left);
    } else if (at == 0) {
      *root = nullptr;
    } else {
      path.node[at - 1]->link[path.side[at - 1]] = p->link[path.side[at - 1]];
    }
  } else if (!child(right, 0)) {
    right->link[0] = p->link[0];
    if (left) extreme(left, 1)->link[1] = thread_to(right);
    right->balance = p->balance;
    path.hang(root, at - 1, right);
    path.push(right, 1);
  } else {
    path.push(nullptr, 1);  // the successor takes this place below
    ZavlNode* r = right;
    ZavlNode* s = nullptr;
    for (;;) {
      path.push(r, 0);
      s = child(r, 0);
      if (!child(s, 0)) break;
      r = s;
    }
    r->link[0] = is_thread(s->link[1]) ? thread_to(s) : s->link[1];
    s->link[0] = p->link[0];
    if (left) extreme(left, 1)->link[1] = thread_to(s);
    s->link[1] = child_link(right);
    s->balance = p->balance;
    path.hang(root, at - 1, s);
    path.node[at] = s;
  }
  retrace_removal(root, path);
  p->link[0] = p->link[1] = 0;
  return p;
}

ZavlNode* zavl_first_node(ZavlNode* node) {
  if (!node) return nullptr;
  while (target(node->link[0])) node = target(node->link[0]);
  return node;
}

ZavlNode* zavl_last_node(ZavlNode* node) {
  if (!node) return nullptr;
  while (target(node->link[1])) node = target(node->link[1]);
  return node;
}

ZavlNode* zavl_next_node(ZavlNode* node) {
  if (!node) return nullptr;
  if (is_thread(node->link[1])) return target(node->link[1]);
  return extreme(target(node->link[1]), 0);
}

ZavlNode* zavl_prev_node(ZavlNode* node) {
  if (!node) return nullptr;
  if (is_thread(node->link[0])) return target(node->link[0]);
  return extreme(target(node->link[0]), 1);
}

ZavlNode* zavl2list(ZavlNode* root) {
  if (!root) return nullptr;
  ZavlNode* first = extreme(root, 0);
  ZavlNode* previous = nullptr;
  for (ZavlNode* n = first; n;) {
    const uintptr_t right = n->link[1];
    n->link[0] = previous ? thread_to(previous) : 1;
    ZavlNode* next = nullptr;
    if (is_thread(right)) {
      next = target(right);
    } else {
      next = extreme(target(right), 0);
      n->link[1] = thread_to(next);
    }
    previous = n;
    n = next;
  }
  return first;
}
