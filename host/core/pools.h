// Memory pools: arenas whose blocks can be freed one by one or dropped whole.
#pragma once
#include <cstdint>

struct TaskContext;
struct Pool;

using PoolAllocFn = void* (*)(Pool* pool, int64_t size, int32_t flags, const void* requester, int32_t tag);
using PoolFreeFn = void (*)(Pool* pool, void* block, int64_t size, int32_t flags, int32_t tag);

// Words 0 and 1 are the pool's allocate and free routines, as modules call them.
struct Pool {
  PoolAllocFn allocate;
  PoolFreeFn free;
  TaskContext* owner;
  struct BlockHead* blocks;
  int64_t live_bytes;
  int64_t extent;
  int32_t flags;
};

// Allocation flags the callers pass; every block comes back zero-filled.
namespace poolflag {
constexpr int32_t zero = 0x2006;
}

// Creates a pool owned by a task context (or by nothing when null).
Pool* wmrpc(int64_t initial, int64_t extent, int32_t flags, TaskContext* owner);
// Drops a pool and every block still in it.
int32_t xmpoold(Pool* pool);

void* pool_alloc(Pool* pool, int64_t size, int32_t flags = poolflag::zero);
void pool_free(Pool* pool, void* block);
// Resizes a block, keeping its bytes; null when out of memory (the old block stays).
void* xmrealc(Pool* pool, void* block, int64_t size);
// Blocks allocated from all pools and not yet freed or dropped (for tests that
// check an operation leaves nothing behind).
int64_t pool_blocks_live();
