// Live-object registries (gen_objs.h).
#include "destinations/generic/include/engine/gen_objs.h"

#include <cstring>

#include "host/core/assert.h"
#include "host/core/pools.h"

namespace {
// Keeps a growable array of object pointers in pool memory; the objects themselves are not freed
// here. Adding appends and enlarges the array when it is full, removing closes the gap, and
// zeroing leaves a hole so that other indexes stay valid.
constexpr int32_t kGrowthSlack = 25;
}

// Returns 0 even when the allocation fails; the capacity then stays 0 and the first add tries
// again.
int32_t init_gen_objs(GenObjects* r, int32_t capacity, Pool* pool) {
  YOL_ASSERT(r);
  *r = GenObjects{nullptr, 0, 0, pool};
  if (capacity <= 0) return 0;
  r->items = static_cast<Object**>(pool_alloc(pool, static_cast<int64_t>(capacity) * sizeof(Object*)));
  if (r->items) r->capacity = capacity;
  return 0;
}

// Returns the new count, so the object's index is one less; 0 means it was not added.
int32_t add_gen_obj(GenObjects* r, Object* object) {
  YOL_ASSERT(r && r->count <= r->capacity);
  if (r->count == r->capacity) {
    // The slack lets growth start from 0: capacity 0 becomes 25, then 75.
    const int64_t capacity = static_cast<int64_t>(r->capacity) * 2 + kGrowthSlack;
    if (capacity > 0x7FFFFFFF / static_cast<int64_t>(sizeof(Object*))) return 0;
    auto* grown = static_cast<Object**>(pool_alloc(r->pool, capacity * static_cast<int64_t>(sizeof(Object*))));
    // Growing failed: the registry keeps what it holds; the caller learns it.
    if (!grown) return 0;
    if (r->count) std::memcpy(grown, r->items, static_cast<size_t>(r->count) * sizeof(Object*));
    if (r->items) pool_free(r->pool, r->items);
    r->items = grown;
    r->capacity = static_cast<int32_t>(capacity);
  }
  r->items[r->count++] = object;
  return r->count;
}

int32_t lose_gen_objs(GenObjects* r, int32_t index, int32_t n) {
  YOL_ASSERT(r);
  if (index < 0 || n <= 0 || index >= r->count) return r->count;
  // A range past the end is cut to what is there.
  if (n > r->count - index) n = r->count - index;
  std::memmove(r->items + index, r->items + index + n, static_cast<size_t>(r->count - index - n) * sizeof(Object*));
  r->count -= n;
  return r->count;
}

Object* pop_gen_obj(GenObjects* r) {
  YOL_ASSERT(r);
  return r->count > 0 ? r->items[--r->count] : nullptr;
}

int32_t find_gen_obj(const GenObjects* r, const Object* object) {
  for (int32_t i = 0; r && i < r->count; ++i)
    if (r->items[i] == object) return i;
  return -1;
}

int32_t zero_gen_obj(GenObjects* r, const Object* object) {
  const int32_t i = find_gen_obj(r, object);
  if (i >= 0) r->items[i] = nullptr;
  return i;
}

// Keeps the pool pointer, so the registry can be filled again afterwards.
int32_t term_gen_objs(GenObjects* r) {
  YOL_ASSERT(r);
  if (r->items) pool_free(r->pool, r->items);
  r->items = nullptr;
  r->count = r->capacity = 0;
  return 0;
}
