// The results-window channel: notices the system sends to the results window
// (xamsend). There is no window here; notices wait in an in-process queue,
// in the order sent, until the front end or a test takes them. Subscribers
// (xamopen) receive a copy of every notice of the classes they ask for, in
// their own queue, from the moment they open until they close.
#pragma once
#include <cstdint>
#include <vector>

#include "host/status.h"

struct HostEvent;
struct Session;
struct Task;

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
// The results windows a front end reports, and every open subscriber.
int32_t xamlcnt();
void host_results_set_listeners(int32_t count);

// ---- Subscribers ----
struct ResultsChannel;
// The header of a received notice: class, kind and sub-kind as 64-bit words.
struct ResultsHeader {
  int64_t cls;
  int64_t kind;
  int64_t sub_kind;
};
// A class filter: the first word is the class let through; the rest is 0.
struct ResultsFilter {
  int64_t cls;
  int64_t reserved[2];
};
namespace resst {
constexpr Status empty = st::make(0x8001B001u);   // xamrecv: no notice waiting
constexpr Status closed = st::make(0x8001B002u);  // the channel is not open
}  // namespace resst

// Opens a subscriber for a session's notices; the task is the one that reads.
Status xamopen(Session* session, Task* task, ResultsChannel** out);
// Sets the classes let through (none set: every class). At most 8 filters.
Status xamsetm(ResultsChannel* channel, const ResultsFilter* const* filters, int32_t count);
// The event posted when a notice is waiting; cleared when the queue runs empty.
Status xamgate(ResultsChannel* channel, HostEvent** gate);
// Takes the oldest notice: its header, its record (kept by the channel until
// the next receive or the close) and its length; resst::empty when none waits.
Status xamrecv(ResultsChannel* channel, int64_t* information, ResultsHeader* header, const uint8_t** record,
               int32_t* length);
// Closes a subscriber and drops what it has not taken.
Status xamclos(ResultsChannel* channel);
