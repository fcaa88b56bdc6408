#include "dsup/module_frame.h"

#include <cstring>

#include "host/core/loader.h"

GlobalAnchor* v_global_gcb_anchor = nullptr;
LoaderAnchor* v_global_pidb_anchor = nullptr;
void* Exported_VyHandle = nullptr;

namespace {
// Each module tags its pool requests with a constant of its own.
constexpr int32_t kModuleTag = 0x594F4C00;

ModuleInfo vi_mcn = {{'Y', 'O', 'L', 'M', 'O', 'D', ' ', ' '}, 0x594F4C01u, "0.1", "", "yol output delivery", {}};

// The record names the module as the host loaded it; the frame is one static
// library shared by every module, so the name cannot be fixed when it compiles.
void name_module(const LoaderAnchor* loader) {
  if (!loader || !loader->module) return;
  std::strncpy(vi_mcn.build, loader->module, sizeof vi_mcn.build - 1);
}
}  // namespace

void* mcn_main(void* global_anchor, void* loader_anchor) {
  v_global_gcb_anchor = static_cast<GlobalAnchor*>(global_anchor);
  v_global_pidb_anchor = static_cast<LoaderAnchor*>(loader_anchor);
  name_module(v_global_pidb_anchor);
  himodcn(nullptr);
  Exported_VyHandle = v_global_gcb_anchor ? v_global_gcb_anchor->kernel : nullptr;
  return &vi_mcn;
}

void* vmalcp_handler(Pool* pool, int64_t size, int32_t flags) {
  return pool ? pool->allocate(pool, size, flags, __builtin_return_address(0), kModuleTag) : nullptr;
}

void* vmalloc_handler(Pool* pool, int64_t size, int32_t flags) {
  return pool ? pool->allocate(pool, size, flags, __builtin_return_address(0), kModuleTag) : nullptr;
}

void vmfree_handler(Pool* pool, void* block, int64_t size, int32_t flags) {
  if (pool) pool->free(pool, block, size, flags, kModuleTag);
}
