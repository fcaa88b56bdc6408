// The results-window channel: notices the system sends to the results window
// (xamsend). There is no window here; notices wait in an in-process queue,
// in the order sent, until the front end or a test takes them.
#pragma once
#include <cstdint>
#include <vector>

#include "host/core/status.h"

struct ResultsNotice {
  int32_t cls;                  // the header words: class of the notice,
  int32_t kind;                 // its kind,
  int32_t arg;                  // and its argument
  std::vector<uint8_t> record;  // the record as sent
};

// Queues a notice with a copy of its record; lib_st::bad_request for a
// negative length or a missing record.
Status xamsend(int32_t cls, int32_t kind, int32_t arg, const void* record, int32_t length);
// Takes every queued notice out of the queue.
std::vector<ResultsNotice> host_results_take();

// How many results windows listen to the channel. A front end that shows the
// notices sets it; without a window the senders keep the server's results
// tree up to date themselves. One until set.
// (Also counts the open subscribers of host/services/results_channel.h.)
int32_t xamlcnt();
void host_results_set_listeners(int32_t count);
