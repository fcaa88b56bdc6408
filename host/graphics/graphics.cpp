/*
 * Keeps one process-wide table, guarded by a single mutex, from task context to attached device,
 * and answers colour queries through it. Attaching also registers an exit handler that removes the
 * entry when it runs; an explicit detach deletes that handler along with the entry. A query copies
 * the device pointer out under the lock and calls the driver only after releasing it.
 */
#include "host/graphics/graphics.h"

#include <map>
#include <mutex>

#include "host/core/tasks.h"

namespace {
struct Attached {
  const GraphicsDevice* device;
  int32_t resource;  // the exit handler that detaches it
};

struct Devices {
  std::mutex mutex;
  std::map<const TaskContext*, Attached> by_context;
};

Devices& devices() {
  static Devices d;
  return d;
}

void detach_at_end(TaskContext* context, int32_t) {
  std::lock_guard lock(devices().mutex);
  devices().by_context.erase(context);
}
}  // namespace

Status host_graphics_attach(TaskContext* context, const GraphicsDevice* device) {
  if (!context || !device || !device->colour) return gfx_st::no_device;
  // Must come before the lock below, because it locks the same non-recursive mutex. If the
  // registration then fails, the earlier device is already detached.
  host_graphics_detach(context);
  int32_t resource = 0;
  Status s = wtrscrt(context, &resource, nullptr, detach_at_end);
  if (failed(s)) return s;
  std::lock_guard lock(devices().mutex);
  devices().by_context[context] = Attached{device, resource};
  return 0;
}

void host_graphics_detach(TaskContext* context) {
  std::lock_guard lock(devices().mutex);
  auto it = devices().by_context.find(context);
  if (it == devices().by_context.end()) return;
  wtrsdel(context, it->second.resource);
  devices().by_context.erase(it);
}

Status wuggdmc(TaskContext* context, int32_t number, uint16_t rgb[3]) {
  const GraphicsDevice* device = nullptr;
  {
    std::lock_guard lock(devices().mutex);
    auto it = devices().by_context.find(context);
    if (it != devices().by_context.end()) device = it->second.device;
  }
  if (!device || !rgb) return gfx_st::no_device;
  return device->colour(device->data, number, rgb);
}
