// Memory for the host's collection classes: a polymorphic memory resource over
// an object's pool, so that every byte a collection holds comes from the pool
// and dropping the pool (with or without a delete first) releases it all.
#pragma once
#include <cstddef>
#include <memory_resource>
#include <new>

#include "host/core/pools.h"

// Pool blocks are aligned for any fundamental type.
constexpr size_t kCollectionPoolAlignment = alignof(std::max_align_t);

class CollectionPoolResource final : public std::pmr::memory_resource {
 public:
  explicit CollectionPoolResource(Pool* pool) : pool_(pool) {}

 private:
  void* do_allocate(size_t bytes, size_t alignment) override {
    void* block = alignment <= kCollectionPoolAlignment ? pool_alloc(pool_, static_cast<int64_t>(bytes)) : nullptr;
    if (!block) throw std::bad_alloc();
    return block;
  }
  void do_deallocate(void* block, size_t, size_t) override { pool_free(pool_, block); }
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

  Pool* pool_;
};

// Builds a T in the pool (T's constructor takes the pool); null when out of memory.
template <class T>
T* collection_make(Pool* pool) {
  static_assert(alignof(T) <= kCollectionPoolAlignment);
  void* place = pool_alloc(pool, sizeof(T));
  if (!place) return nullptr;
  try {
    return new (place) T(pool);
  } catch (const std::bad_alloc&) {
    pool_free(pool, place);
    return nullptr;
  }
}

// Destroys a T made by collection_make and gives its block back.
template <class T>
void collection_drop(Pool* pool, T* p) {
  if (!p) return;
  p->~T();
  pool_free(pool, p);
}
