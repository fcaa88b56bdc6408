/*
 * Keeps notices in one process-wide queue: senders append to it, and a taker swaps the whole list
 * out, leaving it empty. One mutex guards both the notices and the listener count.
 */
#include "host/results.h"

#include <mutex>

#include "host/libraries.h"

namespace {
struct Queue {
  std::mutex lock;
  std::vector<ResultsNotice> notices;
  int32_t listeners = 1;
};

Queue& queue() {
  static Queue q;
  return q;
}
}  // namespace

Status xamsend(int32_t cls, int32_t kind, int32_t arg, const void* record, int32_t length) {
  if (length < 0 || (length > 0 && !record)) return lib_st::bad_request;
  const auto* bytes = static_cast<const uint8_t*>(record);
  // A null record gets here only with length 0 and gives an empty vector. The copy is made before
  // the lock is taken.
  ResultsNotice n{cls, kind, arg, std::vector<uint8_t>(bytes, bytes + length)};
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.notices.push_back(std::move(n));
  return 0;
}

std::vector<ResultsNotice> host_results_take() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  std::vector<ResultsNotice> out;
  out.swap(q.notices);
  return out;
}

int32_t xamlcnt() {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  return q.listeners;
}

void host_results_set_listeners(int32_t count) {
  Queue& q = queue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.listeners = count < 0 ? 0 : count;
}
