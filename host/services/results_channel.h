// Subscribers of the results-window channel (host/services/results.h): each has its
// own queue that receives a copy of every notice sent after it opened whose
// class its filter admits, in the order sent, and a gate event posted while
// a notice waits. xamlcnt counts the open subscribers.
#pragma once
#include <cstdint>

#include "host/services/results.h"

struct HostEvent;
struct Session;
struct Task;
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
