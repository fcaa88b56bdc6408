// 64-bit atomic operations on plain cells, each a compare-and-swap loop, and
// a lock-free stack: pushes swap a node in at the head; a pop first marks the
// head busy (bit 0), so that no other pop or push changes it, then stores the
// node's link as the new head, which clears the mark.
#include <atomic>

#include "remote/include/yolx_kernel.h"

namespace {
std::atomic_ref<int64_t> cell_of(int64_t* cell) { return std::atomic_ref<int64_t>(*cell); }

template <typename Op>
int64_t update(int64_t* cell, Op op) {
  auto a = cell_of(cell);
  int64_t seen = a.load();
  int64_t want = op(seen);
  while (!a.compare_exchange_weak(seen, want)) want = op(seen);
  return want;
}

int64_t* link_of(void* node, int64_t offset) {
  return reinterpret_cast<int64_t*>(static_cast<char*>(node) + offset);
}
}  // namespace

int32_t vyAtomicInit(int64_t* cell, int64_t value) {
  cell_of(cell).store(value);
  return 0;
}

int32_t vyAtomicDestroy(int64_t* cell) {
  cell_of(cell).store(0);
  return 0;
}

int64_t vyAtomicAdd(int64_t* cell, int64_t operand) {
  return update(cell, [operand](int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) + static_cast<uint64_t>(operand)); });
}

int64_t vyAtomicSub(int64_t* cell, int64_t operand) {
  return update(cell, [operand](int64_t v) { return static_cast<int64_t>(static_cast<uint64_t>(v) - static_cast<uint64_t>(operand)); });
}

int64_t vyAtomicAnd(int64_t* cell, int64_t operand) {
  return update(cell, [operand](int64_t v) { return v & operand; });
}

int64_t vyAtomicOr(int64_t* cell, int64_t operand) {
  return update(cell, [operand](int64_t v) { return v | operand; });
}

int32_t vyAtomicSet(int64_t* cell, int64_t expected, int64_t value) {
  return cell_of(cell).compare_exchange_strong(expected, value) ? 1 : 0;
}

void vyAStackPush(int64_t* head, void* node, int64_t link_offset) {
  auto h = cell_of(head);
  const auto value = static_cast<int64_t>(reinterpret_cast<intptr_t>(node));
  int64_t* link = link_of(node, link_offset);
  int64_t seen = h.load() & ~int64_t{1};
  for (;;) {
    std::atomic_ref<int64_t>(*link).store(seen, std::memory_order_relaxed);
    if (h.compare_exchange_weak(seen, value, std::memory_order_release, std::memory_order_relaxed)) return;
    seen &= ~int64_t{1};  // busy or changed: again, expecting an unmarked head
  }
}

void* vyAStackPop(int64_t* head, int64_t link_offset) {
  auto h = cell_of(head);
  int64_t seen = h.load(std::memory_order_acquire);
  for (;;) {
    seen &= ~int64_t{1};
    if (seen == 0) {
      // Empty, unless a pop in progress is about to leave something.
      const int64_t now = h.load(std::memory_order_acquire);
      if (now == 0) return nullptr;
      seen = now;
      continue;
    }
    if (h.compare_exchange_weak(seen, seen | 1, std::memory_order_acquire, std::memory_order_relaxed)) break;
  }
  void* node = reinterpret_cast<void*>(static_cast<intptr_t>(seen));
  const int64_t next = std::atomic_ref<int64_t>(*link_of(node, link_offset)).load(std::memory_order_relaxed);
  h.store(next, std::memory_order_release);
  return node;
}
