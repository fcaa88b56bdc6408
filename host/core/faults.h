// Fault injection for tests: makes the Nth pool allocation, or separately the
// Nth item-store write, or the Nth system write of a flat file, fail as if
// memory or the disk had run out, and counts each kind of event. Tests drive it through tests/support/failure_loop.h,
// which runs an operation with N = 1, 2, 3 ... until it gets through.
//
// Pool allocations are every block a pool hands out (pool_alloc, the pool's own
// allocate word that modules call, xmrealc) and every pool made by wmrpc.
// Item-store writes are every statement that changes a store and every commit
// of a store's write transaction. Flat-file writes are the system writes of
// host/stores/filerefs.h (a failed one answers ENOSPC, as a full disk does), which
// the file then keeps answering; a passing file-write fault fails its write
// alike but is not kept by the file, as a layer that recovers would do, so
// that what the callers keep of a failure is seen on its own.
//
// An armed failure fires once: the Nth event counted from fail_nth answers its
// failure, the events before and after it succeed. The hooks are always built
// in; disarmed they cost one counter increment per event.
#pragma once
#include <cstdint>

namespace faults {
enum class Site { pool_allocation, store_write, file_write, passing_file_write };

// Makes the nth event of site from now on fail (n >= 1); 0 disarms. Either
// way the site's counter starts again from 0.
void fail_nth(Site site, int64_t n);
// Calls `stop` when the nth event of site from now on is reached, before it
// happens: a test that ends a process in the middle of its writing stops it
// there. 0 disarms. The site's counter starts again from 0.
void stop_at_nth(Site site, int64_t n, void (*stop)());
// Events of site seen since the last fail_nth (or reset).
int64_t count(Site site);
// Whether the armed failure of site has fired.
bool fired(Site site);
// Disarms every site and clears their counters.
void reset();

// For the host's own sites: counts one event; true when it must fail.
bool next_fails(Site site);
}  // namespace faults
