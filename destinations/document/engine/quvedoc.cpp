// The entry of the document data engine: the engine's pool and block (tag
// "EDOC", the vector 8 bytes in), its capability values, and the end of the
// engine.
#include "destinations/document/engine/quvedoc.h"

#include <cstring>
#include <new>

#include "destinations/document/engine/engine_internal.h"
#include "dsup/class_roster.h"
#include "host/core/tasks.h"

namespace edoc {
namespace {
constexpr int64_t kPoolExtent = 1024;
constexpr int32_t kPoolFlags = 2;

// docAttr: what the host is told of the engine, as 16-bit values.
constexpr int16_t kAttributes[kAttributeCount] = {1558, 4, 0, 0, 66, 29, 3, 15, 0, 0, 0,  0,     0, 1024, 3,
                                                  0,    0, 0, 0, 32, 256, 32, 0, 32767};

constexpr EngineVector kVector = {
    yheterm, yhelasg, yheldas, yhelins, yhelinr, yhelxsp, yhelock, ydedopn, ydedrd, ydedcls,
    ydexist, ydedel,  ydernm,  yoeopen, yoeclos, yoeinfo, yoeinfs, yoeinfr, yoeropn, yveprjl,
    yvefind, yveprjd, yveprje, yvenamf, yoepnt,  yoeget,  yoenote, yoepars, yoepfr,
};

Status load(EngineRequest* request) {
  Pool* pool = wmrpc(0, kPoolExtent, kPoolFlags, host_current_context());
  void* room = pool ? pool_alloc(pool, kBlockSize) : nullptr;
  auto* state = room ? new (std::nothrow) EngineState : nullptr;
  if (!state) {
    if (pool) xmpoold(pool);
    return st::out_of_memory;
  }
  auto* block = static_cast<EngineBlock*>(room);
  std::memcpy(block->tag, "EDOC", sizeof block->tag);
  block->vector = kVector;
  block->pool = pool;
  block->state = state;
  request->block = block;
  request->vector = &block->vector;
  request->attributes = kAttributes;
  return 0;
}
}  // namespace

Status yheterm(void* word) {
  auto* block = static_cast<EngineBlock*>(word);
  if (!block || std::memcmp(block->tag, "EDOC", sizeof block->tag) != 0) return eng_st::no_engine;
  while (!block->state->libraries.empty()) yheldas(block->state->libraries.begin()->second);
  delete block->state;
  Pool* pool = block->pool;
  std::memset(block->tag, 0, sizeof block->tag);
  xmpoold(pool);
  return 0;
}

}  // namespace edoc

Status quvedoc(int32_t flag, ClassRequest** request) {
  if (flag == engine_flag::load) {
    // The host hands its engine request in place of a class request.
    auto* engine = reinterpret_cast<EngineRequest*>(request);
    if (engine) engine->status = edoc::load(engine);
    return engine ? engine->status : st::bad_item;
  }
  return dsup_class_lookup(std::span<const ClassEntry>(), flag, request, "QUVEDOC ");
}
