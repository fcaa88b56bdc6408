// The graph-options block: see graph_options.h.
#include "destinations/generic/adapter/graph_options.h"

#include <cstring>
#include <string>
#include <string_view>

#include "host/core/narrowing.h"
#include "host/core/options.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "host/services/title_store.h"

namespace {
// Keeps a block of graph options for a task context, finds it again through a named value, and
// releases it from an exit handler. ggzge_t first checks that a graph is registered, then calls
// ggzread, which returns the stored block or allocates one, fills it through ggzinit and registers
// it. The named value and the exit handler refer to the same memory, so goptcln drops the name
// before it frees the block.
constexpr std::string_view kOptionsName = "__GCB_GOPTIONS";
constexpr std::string_view kGraphName = "__GCB_GRAPH";
constexpr int16_t kDefaultUnit = 4;

int32_t length_of(std::string_view s) { return size32(s.size()); }
}  // namespace

void ggzinit(gopt::GraphOptions* block) {
  // The memset clears the context pointer too, so it is saved first and put back; callers must set
  // block->context before the call.
  TaskContext* context = block->context;
  std::memset(block, 0, sizeof *block);
  block->context = context;
  for (char* name : {block->title_colour, block->text_colour, block->title_font, block->text_font, block->device})
    std::memset(name, ' ', 8);
  block->title_height = -1;
  block->text_height = -1;
  block->title_unit = 0;
  block->text_unit = 0;
  block->default_unit = kDefaultUnit;
}

void goptcln(TaskContext* context, int32_t handle) {
  auto* block = static_cast<gopt::GraphOptions*>(wtrsdata(context, handle));
  xytnr(context, kOptionsName.data(), length_of(kOptionsName));
  if (block) pool_free(context->pool, block);
}

gopt::GraphOptions* ggzread(TaskContext* context) {
  if (!context) return nullptr;
  int64_t value = 0;
  auto* block = failed(xytngl(context, 0, kOptionsName.data(), length_of(kOptionsName), &value))
                    ? nullptr
                    : reinterpret_cast<gopt::GraphOptions*>(value);
  if (!block) {
    block = static_cast<gopt::GraphOptions*>(pool_alloc(context->pool, sizeof(gopt::GraphOptions)));
    if (!block) return nullptr;
    block->context = context;
    ggzinit(block);
    int32_t handle = 0;
    if (failed(wtrscrt(context, &handle, block, goptcln))) {
      pool_free(context->pool, block);
      return nullptr;
    }
    if (failed(xytnsl(context, 1, kOptionsName.data(), length_of(kOptionsName), reinterpret_cast<int64_t>(block)))) {
      wtrsdel(context, handle);
      pool_free(context->pool, block);
      return nullptr;
    }
  }
  std::string device;
  // Read on each call, so a block found again also follows a changed option. The name is cut or
  // blank-padded to 8 characters with no terminator: PNG is stored as PNG and five blanks.
  if (!failed(xoptcgt("DEVICE", &device))) {
    std::memset(block->device, ' ', 8);
    std::memcpy(block->device, device.data(), std::min<size_t>(device.size(), 8));
  }
  return block;
}

gopt::GraphOptions* ggzge_t(TaskContext* graph_context, TaskContext* value_context) {
  TaskContext* context = value_context ? value_context : host_current_context();
  int64_t graph = 0;
  if (!context || failed(xytngl(context, 0, kGraphName.data(), length_of(kGraphName), &graph)) || !graph)
    return nullptr;
  gopt::GraphOptions* block = ggzread(graph_context ? graph_context : context);
  GraphicsSubLibrary* anchor = ggxget();
  // An options pointer already held by the anchor is kept; the block is returned in either case.
  if (block && anchor && !anchor->options) anchor->options = block;
  return block;
}
