// The communication block a remote event component publishes for the whole
// session as "__YOLX_COMM" (host/core/named_pointers.h; a pointer held in the
// value). Streams that hand HTML text to the component's clients take a use
// of it and call its `htmltext` routine; whoever drops the last use frees the
// block through its owner's memory handle. The offsets are fixed: streams of
// other modules read the block.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/remote/remote_records.h"

constexpr char kRemoteCommName[] = "__YOLX_COMM";
constexpr char kRemoteCommTag[] = "yoX1_1";

struct RemoteCommBlock {
  char tag[8];                   // "yoX1_1"
  RemoteOwner* owner;            // its memory handle frees the block
  int64_t uses;                  // 1 at creation; changed through remote_comm_take/drop
  InterfaceObject* events;       // the YOLEvents fire-event interface, null once the component ends
  InterfaceObject* file_events;  // the YOLFileEvents fire-event interface, likewise
  // Fires HTMLText with one zero-terminated text: 0, or 1 without a call context.
  int32_t (*htmltext)(RemoteCommBlock* block, void* unused, const char* text);
};
static_assert(sizeof(RemoteCommBlock) == 48 && offsetof(RemoteCommBlock, owner) == 8 &&
              offsetof(RemoteCommBlock, uses) == 16 && offsetof(RemoteCommBlock, events) == 24 &&
              offsetof(RemoteCommBlock, file_events) == 32 && offsetof(RemoteCommBlock, htmltext) == 40);

// A block is one of ours when it carries the tag.
inline bool remote_comm_valid(const RemoteCommBlock* block) {
  return block && std::memcmp(block->tag, kRemoteCommTag, sizeof kRemoteCommTag) == 0;
}
inline void remote_comm_take(RemoteCommBlock* block) { std::atomic_ref<int64_t>(block->uses).fetch_add(1); }
// Drops one use; the last one frees the block. True when it was freed.
inline bool remote_comm_drop(RemoteCommBlock* block) {
  if (std::atomic_ref<int64_t>(block->uses).fetch_sub(1) != 1) return false;
  RemoteMemory* memory = block->owner ? block->owner->memory : nullptr;
  remote_free(memory, block, sizeof(RemoteCommBlock));
  return true;
}
// The interfaces are read and cleared across tasks.
inline InterfaceObject* remote_comm_events(RemoteCommBlock* block) {
  return std::atomic_ref<InterfaceObject*>(block->events).load();
}
