/*
 * Keeps a set of counters per site and decides, as each event is reported to next_fails, whether
 * that event must stop the process or fail. Arming either mark restarts the site's count.
 */
#include "host/core/faults.h"

#include <atomic>

namespace faults {
namespace {
struct Counter {
  std::atomic<int64_t> seen{0};
  std::atomic<int64_t> fail_at{0};  // 0: disarmed
  std::atomic<bool> fired{false};
  std::atomic<int64_t> stop_at{0};  // 0: disarmed
  void (*stop)() = nullptr;
};

Counter counters[4];

Counter& of(Site site) { return counters[static_cast<int>(site)]; }
}  // namespace

void fail_nth(Site site, int64_t n) {
  Counter& c = of(site);
  c.fail_at = n > 0 ? n : 0;
  c.seen = 0;
  c.fired = false;
}

int64_t count(Site site) { return of(site).seen; }

bool fired(Site site) { return of(site).fired; }

void stop_at_nth(Site site, int64_t n, void (*stop)()) {
  Counter& c = of(site);
  c.stop = stop;
  c.stop_at = n > 0 && stop ? n : 0;
  c.seen = 0;
}

void reset() {
  of(Site::store_write).stop_at = 0;
  fail_nth(Site::pool_allocation, 0);
  fail_nth(Site::store_write, 0);
  fail_nth(Site::file_write, 0);
  fail_nth(Site::passing_file_write, 0);
}

bool next_fails(Site site) {
  Counter& c = of(site);
  // The atomic increment gives each event its own number even across threads. Numbers start at 1,
  // so a disarmed mark of 0 matches none of them; with fail_at 3, events 1, 2 and 4 succeed.
  int64_t n = ++c.seen;
  if (n == c.stop_at.load(std::memory_order_relaxed) && c.stop) c.stop();
  if (n != c.fail_at.load(std::memory_order_relaxed)) return false;
  c.fired = true;
  return true;
}
}  // namespace faults
