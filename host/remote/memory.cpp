// The remote interface's memory handle: zeroed blocks from the C heap, safe
// from any thread, with a switch that fails one chosen allocation so that
// tests can walk every failure path.
#include <atomic>
#include <cstdlib>

#include "host/remote/remote_host.h"

namespace {
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_made{0};
std::atomic<int64_t> g_fail_at{0};

void* allocate(RemoteMemory*, int64_t size, int32_t) {
  const int64_t n = ++g_made;
  const int64_t at = g_fail_at.load();
  if (size <= 0 || (at > 0 && n == at)) return nullptr;
  void* block = std::calloc(1, static_cast<size_t>(size));
  if (block) ++g_live;
  return block;
}

void release(RemoteMemory*, void* block, int64_t) {
  if (!block) return;
  --g_live;
  std::free(block);
}

RemoteMemory g_memory{allocate, release};
}  // namespace

RemoteMemory* host_remote_memory() { return &g_memory; }
int64_t host_remote_blocks_live() { return g_live.load(); }

void host_remote_fail_allocation(int64_t nth) {
  g_made = 0;
  g_fail_at = nth;
}

int64_t host_remote_allocations() { return g_made.load(); }
