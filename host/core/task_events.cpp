/*
 * Lets threads post events and wait for them under a single mutex and condition variable shared by
 * all events. Waiters sleep on that one condition and recheck their own events at each wake.
 */
#include "host/core/task_events.h"

#include <condition_variable>
#include <mutex>

namespace {
// One guard for every event: posts are rare, and a waiter on several events
// needs to see a post to any of them.
struct Guard {
  std::mutex mutex;
  std::condition_variable changed;
};

Guard& guard() {
  static Guard g;
  return g;
}

// Call with the guard held. The lowest index wins: if events 1 and 2 are posted, the answer is 1.
int32_t first_posted(HostEvent* const* events, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if (events[i]->posted) return i;
  return -1;
}
}  // namespace

void wtgclr(HostEvent* event) {
  std::lock_guard lock(guard().mutex);
  event->status = 0;
  event->posted = 0;
}

void wtgpost(HostEvent* event, Status status) {
  Guard& g = guard();
  {
    std::lock_guard lock(g.mutex);
    if (!event->posted) {
      event->status = status;
      event->posted = 1;
    }
  }
  // Wakes all, since a single wake could reach a waiter on some other event.
  g.changed.notify_all();
}

Status wtgwait(HostEvent* const* events, int32_t count, int32_t* which) {
  if (!events || count <= 0 || !which) return st::too_few_items;
  for (int32_t i = 0; i < count; ++i)
    if (!events[i]) return st::too_few_items;
  Guard& g = guard();
  std::unique_lock lock(g.mutex);
  int32_t hit = -1;
  // The test runs before sleeping, so an earlier post returns at once.
  g.changed.wait(lock, [&] { return (hit = first_posted(events, count)) >= 0; });
  *which = hit;
  return 0;
}

bool host_event_posted(const HostEvent* event, Status* status) {
  std::lock_guard lock(guard().mutex);
  if (status) *status = event->status;
  return event->posted != 0;
}
