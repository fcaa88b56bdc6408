// The allocation-group check and the out-of-memory message, beside the pool
// services (host/core/pools.h): a routine that allocates several blocks asks once
// after the group whether any failed.
#pragma once
#include <cstdint>

// The number of blocks this thread's pool allocations (pool_alloc, a pool's
// allocate word, xmrealc) failed to give since the last call, 0 when every one
// succeeded; the count starts again from 0.
int64_t xmemdef();
// Writes the host's out-of-memory message to the log.
void xmemmsg();
