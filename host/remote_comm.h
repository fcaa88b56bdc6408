// The communication block a connected remote client publishes among the task's
// named values as "__YOLX_COMM" (a pointer held in the value). Streams that
// hand text to the client keep a reference on it; the last reference frees it
// to the pool of its owner.
#pragma once
#include <cstdint>

#include "host/classes.h"

constexpr char kRemoteCommName[] = "__YOLX_COMM";

struct RemoteCommBlock {
  Object* owner;        // its pool holds the block
  int64_t references;
  // Hands one zero-terminated text to the client; 0, or the client's status.
  Status (*text)(RemoteCommBlock* block, void* service, const char* text);
  void* client;         // the client's own data
  int64_t reserved[2];
};
static_assert(sizeof(RemoteCommBlock) == 48);
