// The graphics control block: one per task context, kept by address under a
// named value of the context and allocated from the context's pool, so that
// the context's end frees it with everything else the task made.
#include "host/core/narrowing.h"
#include "host/graphics/graphics_control.h"

#include <cstring>
#include <string_view>

#include "host/core/pools.h"
#include "host/core/tasks.h"

namespace {
constexpr std::string_view kValueName = "__GCB_COMMON";
constexpr int32_t kOwnScope = 1;  // this context only, not the ones around it

void set_defaults(GraphicsControlBlock* block) {
  std::memset(block->device, ' ', sizeof block->device);
  std::memset(block->target_device, ' ', sizeof block->target_device);
  std::memset(block->background, ' ', sizeof block->background);
  std::memset(block->border_colour, ' ', sizeof block->border_colour);
}
}  // namespace

GraphicsControlBlock* gzcomget() {
  TaskContext* context = host_current_context();
  if (!context || !context->pool) return nullptr;
  const auto length = size32(kValueName.size());
  int64_t address = 0;
  if (xytngl(context, kOwnScope, kValueName.data(), length, &address) == 0 && address)
    return reinterpret_cast<GraphicsControlBlock*>(address);
  auto* block = static_cast<GraphicsControlBlock*>(pool_alloc(context->pool, int64_t{sizeof(GraphicsControlBlock)}));
  if (!block) return nullptr;
  set_defaults(block);
  if (failed(xytnsl(context, kOwnScope, kValueName.data(), length, reinterpret_cast<int64_t>(block)))) {
    pool_free(context->pool, block);
    return nullptr;
  }
  return block;
}
