// The process's own pool, behind the anchor's global pool.
#pragma once

struct Pool;

// Always there and never dropped: made with the process, not through wmrpc,
// so that no failed request leaves the process without it.
Pool* process_pool();
