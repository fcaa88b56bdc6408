// The frame every module carries: its entry, its anchors and its memory handlers.
#pragma once
#include <cstdint>

#include "host/core/anchor.h"
#include "host/core/pools.h"

#define YOL_EXPORT extern "C" __attribute__((visibility("default")))

// The module information record that the entry returns to the host.
struct ModuleInfo {
  char eye_catcher[8];
  uint32_t magic;
  char release[16];
  char build[32];
  const char* notice;
  char reserved[48];
};
static_assert(sizeof(ModuleInfo) == 120);

extern GlobalAnchor* v_global_gcb_anchor;
extern LoaderAnchor* v_global_pidb_anchor;
extern void* Exported_VyHandle;

YOL_EXPORT void* mcn_main(void* global_anchor, void* loader_anchor);

// Memory handlers: forward to the pool's own allocate and free routines.
void* vmalcp_handler(Pool* pool, int64_t size, int32_t flags);
void* vmalloc_handler(Pool* pool, int64_t size, int32_t flags);
void vmfree_handler(Pool* pool, void* block, int64_t size, int32_t flags);
