// Graphics devices of tasks, as far as the colour services need them: a task
// has an active graphics device while a device driver has attached one to its
// context. The drivers themselves live elsewhere; until one attaches, the
// services answer gfx_st::no_device.
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct TaskContext;

namespace gfx_st {
constexpr Status no_device = st::make(0x8001E001u);  // the task has no active graphics device
}  // namespace gfx_st

// A device as a driver attaches it: its colour query (red, green and blue as
// 16-bit values of one of the device's colour numbers) and the driver's data.
struct GraphicsDevice {
  Status (*colour)(void* data, int32_t number, uint16_t rgb[3]);
  void* data;
};

// Attaches a device to a context (replacing an earlier one). The device record
// stays the caller's and must outlive the attachment; it is detached when the
// context ends.
Status host_graphics_attach(TaskContext* context, const GraphicsDevice* device);
void host_graphics_detach(TaskContext* context);

// The colour of a device colour number on the context's active device, as three
// 16-bit values; gfx_st::no_device when the context has none.
Status wuggdmc(TaskContext* context, int32_t number, uint16_t rgb[3]);
