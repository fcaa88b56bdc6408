// Loader and kernel services: exported service vectors and module hooks.
#pragma once
#include <cstdint>

#include "host/core/status.h"

// Exports a module's service vector under an id (vector number plus flags).
Status hiexprt(int32_t id, const void* table, const void* loader_anchor);
// Withdraws it.
Status wideprt(int32_t id);
// The table exported under a vector number (flags ignored), or null.
const void* host_vector(int32_t number);
// An empty hook that answers its argument.
void* himodcn(void* hook);
