/*
 * Fans each sent notice out to two kinds of reader: one shared list that host_results_take
 * empties, and a separate waiting queue for each open channel whose class filter admits it. A
 * channel is opened, optionally filtered, then read until it answers empty, with its gate event
 * telling the reader when to look again. All of this state sits in one process-wide queue under
 * one mutex, and a channel pointer is looked up in that queue before it is used.
 */
#include "host/core/narrowing.h"
#include "host/services/results.h"

#include "host/services/results_channel.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>

#include "host/stores/libraries.h"
#include "host/core/task_events.h"

struct ResultsChannel {
  Session* session = nullptr;
  Task* task = nullptr;
  std::vector<int64_t> classes;  // empty: every class
  std::deque<ResultsNotice> waiting;
  // Owns the bytes that xamrecv's record pointer refers to, so they outlive the notice's removal
  // from the waiting queue.
  std::vector<uint8_t> taken;  // the record last handed out
  HostEvent gate;
};

namespace {
constexpr int32_t kMaxFilters = 8;

struct Queue {
  std::mutex lock;
  std::vector<ResultsNotice> notices;
  int32_t listeners = 1;
  // Held by unique_ptr so that a channel's address, which is the caller's handle, stays fixed when
  // the vector grows.
  std::vector<std::unique_ptr<ResultsChannel>> channels;
};

Queue& queue() {
  static Queue q;
  return q;
}

bool wanted(const ResultsChannel& c, int32_t cls) {
  return c.classes.empty() || std::find(c.classes.begin(), c.classes.end(), cls) != c.classes.end();
}

// Compares addresses only and does not dereference `channel`, so a pointer that is not in the list
// simply gives null. The caller must hold the queue's lock.
ResultsChannel* open_channel(Queue& q, ResultsChannel* channel) {
  for (auto& c : q.channels)
    if (c.get() == channel) return channel;
  return nullptr;
}
}  // namespace

Status xamsend(int32_t cls, int32_t kind, int32_t arg, const void* record, int32_t length) {
  if (length < 0 || (length > 0 && !record)) return lib_st::bad_request;
  const auto* bytes = static_cast<const uint8_t*>(record);
  ResultsNotice n{cls, kind, arg, std::vector<uint8_t>(bytes, bytes + length)};
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  // The filter is applied at sending time. Each admitted channel gets its own copy, so one
  // reader's progress does not affect another's.
  for (auto& c : q.channels) {
    if (!wanted(*c, cls)) continue;
    c->waiting.push_back(n);
    wtgpost(&c->gate, 0);
  }
  // Moved last, because the loop above still copies from n. The shared list receives the notice
  // whether or not a channel wanted it.
  q.notices.push_back(std::move(n));
  return 0;
}

std::vector<ResultsNotice> host_results_take() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  std::vector<ResultsNotice> out;
  // The swap empties the shared list in one step under the lock; the channels' waiting queues are
  // not touched.
  out.swap(q.notices);
  return out;
}

int32_t xamlcnt() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  // With the default of one listener and two open channels this gives 3.
  return q.listeners + size32(q.channels.size());
}

void host_results_set_listeners(int32_t count) {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.listeners = count < 0 ? 0 : count;
}

Status xamopen(Session* session, Task* task, ResultsChannel** out) {
  if (!out) return lib_st::bad_request;
  auto c = std::make_unique<ResultsChannel>();
  c->session = session;
  c->task = task;
  wtgclr(&c->gate);
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  *out = c.get();
  q.channels.push_back(std::move(c));
  return 0;
}

Status xamsetm(ResultsChannel* channel, const ResultsFilter* const* filters, int32_t count) {
  if (count < 0 || count > kMaxFilters || (count > 0 && !filters)) return lib_st::bad_request;
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  if (!open_channel(q, channel)) return resst::closed;
  // Replaces the earlier filter rather than adding to it, so a count of 0 admits every class
  // again. Notices already waiting stay, even those of a class no longer admitted.
  channel->classes.clear();
  for (int32_t i = 0; i < count; ++i) {
    if (!filters[i]) return lib_st::bad_request;
    channel->classes.push_back(filters[i]->cls);
  }
  return 0;
}

Status xamgate(ResultsChannel* channel, HostEvent** gate) {
  if (!gate) return lib_st::bad_request;
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  if (!open_channel(q, channel)) return resst::closed;
  *gate = &channel->gate;
  return 0;
}

Status xamrecv(ResultsChannel* channel, int64_t* information, ResultsHeader* header, const uint8_t** record,
               int32_t* length) {
  if (!header || !record || !length) return lib_st::bad_request;
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  if (!open_channel(q, channel)) return resst::closed;
  // Only this branch clears the gate. Taking the last notice leaves it posted, so a reader must go
  // on receiving until it sees resst::empty before it waits again.
  if (channel->waiting.empty()) {
    // Cleared under the queue's lock, so a notice sent after this posts again.
    wtgclr(&channel->gate);
    return resst::empty;
  }
  ResultsNotice n = std::move(channel->waiting.front());
  channel->waiting.pop_front();
  // Replaces the previous record, which ends the life of the pointer handed out before. An empty
  // receive returns earlier and leaves that record alone.
  channel->taken = std::move(n.record);
  *header = {n.cls, n.kind, n.arg};
  *record = channel->taken.data();
  *length = size32(channel->taken.size());
  if (information) *information = 0;
  return 0;
}

Status xamclos(ResultsChannel* channel) {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  auto it = std::find_if(q.channels.begin(), q.channels.end(), [&](auto& c) { return c.get() == channel; });
  if (it == q.channels.end()) return resst::closed;
  // Destroys the channel with its gate and its last record, so pointers from xamgate and xamrecv
  // end here too.
  q.channels.erase(it);
  return 0;
}
