/*
 * Serves blocks from calloc, each behind a BlockHead that links it into its pool's list, so a
 * block can be freed alone or with its whole pool. Requests go through the routine pointers held
 * in the pool, which wmrpc and process_pool set to allocate and release. A pool's list and byte
 * count are plain fields, so two threads must not change one pool at once.
 */
#include "host/core/pools.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/core/assert.h"
#include "host/core/faults.h"
#include "host/core/log.h"
#include "host/core/memory_check.h"
#include "host/core/messages.h"
#include "host/core/process_pool.h"

struct BlockHead {
  BlockHead* prev;
  BlockHead* next;
  int64_t size;
  Pool* pool;  // the pool the block belongs to
};
static_assert(sizeof(BlockHead) % 16 == 0);

namespace {
std::atomic<int64_t> live_blocks{0};
// Blocks this thread asked for and did not get since xmemdef last looked.
thread_local int64_t failed_blocks = 0;

void* allocate(Pool* pool, int64_t size, int32_t /*flags*/, const void* /*requester*/, int32_t /*tag*/) {
  // A null pool or negative size is refused without counting in failed_blocks.
  if (!pool || size < 0) return nullptr;
  auto* head = faults::next_fails(faults::Site::pool_allocation)
                   ? nullptr
                   : static_cast<BlockHead*>(std::calloc(1, sizeof(BlockHead) + static_cast<size_t>(size)));
  if (!head) {
    ++failed_blocks;
    return nullptr;
  }
  head->size = size;
  head->pool = pool;
  head->next = pool->blocks;
  if (pool->blocks) pool->blocks->prev = head;
  pool->blocks = head;
  pool->live_bytes += size;
  ++live_blocks;
  // The caller's block starts just past the head; release and xmrealc step back one head to find
  // it again.
  return head + 1;
}

void release(Pool* pool, void* block, int64_t /*size*/, int32_t /*flags*/, int32_t /*tag*/) {
  if (!pool || !block) return;
  auto* head = static_cast<BlockHead*>(block) - 1;
  YOL_ASSERT(head->pool == pool);  // a block goes back to the pool it came from
  // The first block has no prev, so removing it moves the pool's own list start.
  if (head->prev) head->prev->next = head->next;
  else pool->blocks = head->next;
  if (head->next) head->next->prev = head->prev;
  pool->live_bytes -= head->size;
  --live_blocks;
  std::free(head);
}
}  // namespace

Pool* wmrpc(int64_t /*initial*/, int64_t extent, int32_t flags, TaskContext* owner) {
  if (faults::next_fails(faults::Site::pool_allocation)) return nullptr;
  auto* pool = new (std::nothrow) Pool{};
  if (!pool) return nullptr;
  pool->allocate = allocate;
  pool->free = release;
  pool->owner = owner;
  pool->extent = extent;
  pool->flags = flags;
  return pool;
}

Pool* process_pool() {
  static Pool pool{allocate, release, nullptr, nullptr, 0, 4096, 0};
  return &pool;
}

int32_t xmpoold(Pool* pool) {
  if (!pool) return 0;
  YOL_ASSERT(pool != process_pool());
  BlockHead* b = pool->blocks;
  while (b) {
    // Read before the free, since the link lies inside the block being freed.
    BlockHead* next = b->next;
    YOL_ASSERT(b->pool == pool);
    --live_blocks;
    std::free(b);
    b = next;
  }
  delete pool;
  return 0;
}

void* pool_alloc(Pool* pool, int64_t size, int32_t flags) {
  return pool ? pool->allocate(pool, size, flags, nullptr, 0) : nullptr;
}

void pool_free(Pool* pool, void* block) {
  if (pool) pool->free(pool, block, 0, 0, 0);
}

// Moves the block even when it shrinks. Growing from 10 bytes to 25 copies 10 and leaves the other
// 15 zero from calloc; going from 25 to 10 copies 10. The old block is freed only after the copy.
void* xmrealc(Pool* pool, void* block, int64_t size) {
  if (!block) return pool_alloc(pool, size);
  auto* head = static_cast<BlockHead*>(block) - 1;
  YOL_ASSERT(head->pool == pool);
  void* fresh = pool_alloc(pool, size);
  if (!fresh) return nullptr;
  std::memcpy(fresh, block, static_cast<size_t>(head->size < size ? head->size : size));
  pool_free(pool, block);
  return fresh;
}

int64_t pool_blocks_live() { return live_blocks; }

int64_t xmemdef() {
  const int64_t failed = failed_blocks;
  // Reading clears the count, so each failure is reported once, and only to its own thread.
  failed_blocks = 0;
  return failed;
}

void xmemmsg() { host_log_error(host_status_message(0x80000803)); }
