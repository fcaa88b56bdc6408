// What the files of the conditional lists share: how entries are allocated
// and appended, and when a pool's blocks are left to the pool.
#pragma once
#include <cstdint>

#include "host/core/pools.h"
#include "yol/include/conditional_lists.h"

namespace entryalloc {
constexpr int32_t made = 0x2000;      // entries of yolsetf and yolcpyf
constexpr int32_t restored = 0x2002;  // entries of yolsgrf
}  // namespace entryalloc

// Bit of a pool's flag word: the pool is being released as a whole, so its
// blocks and the objects made in it are not freed one by one.
constexpr int32_t kPoolReleasedWhole = 0x80;

// Appends new entries at the tail of a list.
class EntryAppender {
 public:
  EntryAppender(ConditionalList* head, Pool* pool) : head_(head), pool_(pool) {
    for (ConditionalEntry* e = *head; e; e = e->next) tail_ = e;
  }
  // A zeroed entry linked at the tail, or null when the pool is exhausted.
  ConditionalEntry* append(int32_t flags) {
    auto* e = static_cast<ConditionalEntry*>(pool_alloc(pool_, sizeof(ConditionalEntry), flags));
    if (!e) return nullptr;
    *e = ConditionalEntry{};
    e->previous = tail_;
    (tail_ ? tail_->next : *head_) = e;
    tail_ = e;
    return e;
  }

 private:
  ConditionalList* head_;
  Pool* pool_;
  ConditionalEntry* tail_ = nullptr;
};
