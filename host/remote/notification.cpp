// The notification object of this process: a call to a sink outside the
// process would go through the remote interface's kernel; here it runs on a
// work thread of its own, which posts the caller's event when the sink has
// answered. The caller (dtdENCall) waits for that event.
#include <cstdlib>
#include <thread>

#include "host/remote/remote_host.h"
#include "host/remote/remote_internal.h"

struct WorkObject {
  HostEvent* done = nullptr;
  std::thread thread;
};

namespace {
struct Completion {
  CompletionObject head;
  HostEvent* done;
};

void release_completion(CompletionObject* c) { delete reinterpret_cast<Completion*>(c); }
void abort_completion(CompletionObject* c) { wtgpost(reinterpret_cast<Completion*>(c)->done, st::reported); }
void signal_completion(CompletionObject* c, int32_t) { wtgpost(reinterpret_cast<Completion*>(c)->done, 0); }

void* allocate(NotificationObject*, int64_t length) { return remote_alloc(host_remote_memory(), length); }
void give_back(NotificationObject*, void* block) { remote_free(host_remote_memory(), block, 0); }

Status start(NotificationObject*, CallRecord* record, WorkObject* work, CompletionObject** completion) {
  if (!record || !work || !completion || work->thread.joinable()) return st::too_few_items;
  auto* c = new Completion{{release_completion, abort_completion, signal_completion}, work->done};
  *completion = &c->head;
  // The record lives in the caller's frame, which waits for the event.
  work->thread = std::thread([record, c] {
    remote_deliver(record);
    c->head.signal(&c->head, 0);
  });
  return 0;
}

WorkObject* create_work(NotificationObject*, HostEvent* done, const char*) {
  if (!done) return nullptr;
  auto* w = new WorkObject;
  w->done = done;
  return w;
}

void release_work(NotificationObject*, WorkObject* work) {
  if (!work) return;
  if (work->thread.joinable()) work->thread.join();
  delete work;
}
}  // namespace

NotificationObject* remote_notification() {
  static NotificationObject object{allocate, give_back, start, create_work, release_work, nullptr, 0, nullptr};
  return &object;
}
