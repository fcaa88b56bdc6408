// Remote-call notification: a call to a sink outside the process is handed to
// the notification object, which runs it on a work thread, while the calling
// task waits. One notification may be pending per task; its completion object
// sits in the task's cell, and while it is set the task enters no component
// method. Thread identities and response-time correlation would be carried
// over; this host has neither, so they are skipped as the kernel skips them.
#include "remote/include/yolx_kernel.h"

struct NotificationState {
  void* extension;
};

namespace {
constexpr int64_t kWaitBlock = 40;
constexpr int64_t kCellSize = 8;

struct WaitBlock {
  HostEvent* event;
  HostEvent storage;
};
static_assert(sizeof(WaitBlock) <= kWaitBlock);

void** task_cell() {
  void** slot = host_remote_task_cell();
  return slot;
}

// The identity of the calling thread, made transferable: 0 carried or not
// needed, 1 when it cannot be carried.
int32_t carry_identity(NotificationObject* object, CallRecord* record) {
  if (!(object->flags & 1)) return 0;
  void* identity = nullptr;
  Status s = wtidtgt(1, &identity);
  if (status_is(s, remst::identity_absent)) return 0;
  if (failed(s) || !object->identity) return 1;
  void* copy = nullptr;
  if (failed(object->identity->transferable(object->identity, identity, &copy, object->journal))) {
    if (copy) object->identity->release(object->identity, copy);
    return 1;
  }
  record->identity = copy;
  return 0;
}

void drop_identity(NotificationObject* object, CallRecord* record) {
  if (record->identity && object->identity) object->identity->release(object->identity, record->identity);
  record->identity = nullptr;
}
}  // namespace

int32_t dtdENCall(NotificationObject** cell, CallRecord* record) {
  NotificationObject* object = cell ? *cell : nullptr;
  if (!object || !record) return 3;
  if (carry_identity(object, record) != 0) return 1;
  auto* wait = static_cast<WaitBlock*>(object->allocate(object, kWaitBlock));
  if (!wait) {
    drop_identity(object, record);
    return 3;
  }
  wait->event = &wait->storage;
  wtgclr(wait->event);
  int32_t result = 3;
  void** slot = task_cell();
  if (!*slot) {
    *slot = remote_alloc(host_remote_memory(), kCellSize);
    if (*slot && failed(host_remote_task_exit(dtdENCallExit))) {
      remote_free(host_remote_memory(), *slot, kCellSize);
      *slot = nullptr;
    }
  }
  auto** pending = reinterpret_cast<CompletionObject**>(*slot);
  CompletionObject* completion = nullptr;
  WorkObject* work = nullptr;
  if (pending && *pending) {
    result = 1;  // a notification of this task is pending already
  } else if (pending && (work = object->create_work(object, wait->event, "NEKENCall"))) {
    const Status s = object->start(object, record, work, &completion);
    result = s;
    if (!failed(s)) {
      *pending = completion;
      HostEvent* events[] = {wait->event};
      int32_t which = 0;
      wtgwait(events, 1, &which);
      result = record->result != 0 ? record->result : s;
      *pending = nullptr;
    }
  }
  drop_identity(object, record);
  if (completion) completion->release(completion);
  if (work) object->release_work(object, work);
  object->give_back(object, wait);
  return result;
}

NotificationObject** dtdENCallEntry(NotificationObject** cell, CallRecord* record) {
  NotificationObject* object = cell ? *cell : nullptr;
  if (object && record && (object->flags & 1)) {
    wtidtst(1, record->identity);
    record->identity = nullptr;
  }
  return cell;
}

NotificationObject** dtdENCallReturn(NotificationObject** cell, CallRecord* record) {
  NotificationObject* object = cell ? *cell : nullptr;
  if (record && record->completion && record->completion->signal) record->completion->signal(record->completion, 0);
  if (object && record && record->result != 2 && (object->flags & 1)) {
    void* identity = nullptr;
    if (wtidtgt(1, &identity) == 0 && identity && object->identity) object->identity->release(object->identity, identity);
    wtidtst(1, nullptr);
  }
  return cell;
}

void dtdENCallExit() {
  void** slot = task_cell();
  if (!*slot) return;
  auto* pending = *reinterpret_cast<CompletionObject**>(*slot);
  if (pending && pending->abort) pending->abort(pending);
  remote_free(host_remote_memory(), *slot, kCellSize);
  *slot = nullptr;
}

NotificationState* dtdENInit() {
  // The kernel extension that would take the work objects is not on this host.
  void* extension = host_remote_extension("vyneken", 7);
  if (!extension) return nullptr;
  auto* state = static_cast<NotificationState*>(remote_alloc(host_remote_memory(), sizeof(NotificationState)));
  if (state) state->extension = extension;
  return state;
}

void dtdENTerm(NotificationState* state) { remote_free(host_remote_memory(), state, sizeof(NotificationState)); }
