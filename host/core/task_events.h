// Host events: a flag one task posts with a status and another waits for,
// alone or as one of several. Events are shared between the threads of tasks,
// so posting and waiting are guarded by the host; an event is cleared before
// use and may be posted once per clearing (a second post keeps the first
// status).
#pragma once
#include <cstdint>

#include "host/core/status.h"

struct HostEvent {
  int32_t status = 0;  // the posted status
  int32_t posted = 0;  // 1 once posted
};

// Clears an event: not posted, status 0.
void wtgclr(HostEvent* event);
// Posts an event with a status and wakes its waiters.
void wtgpost(HostEvent* event, Status status);
// Waits until one of `count` events is posted; `which` receives the index of
// the first posted one. Bad arguments answer st::too_few_items at once.
Status wtgwait(HostEvent* const* events, int32_t count, int32_t* which);
// Whether an event is posted now, and its status (read under the host's guard).
bool host_event_posted(const HostEvent* event, Status* status = nullptr);
