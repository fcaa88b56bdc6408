#include "host/core/task_hold.h"

#include <mutex>
#include <unordered_map>

#include "host/core/assert.h"

namespace {
// The counts by task handle (handles are never given twice, so a count never
// outlives its task into another's). A task's entry, made at its first hold
// or poll, stays: a method called once per row holds its task each time, and
// making and dropping the entry at every call cost more than the row.
struct Counts {
  std::mutex mutex;
  std::unordered_map<int64_t, TaskHoldCount> by_task;
};
Counts& counts() {
  static Counts c;
  return c;
}

// Runs `change` on the task's count under the table's lock.
template <class Change>
auto with_count(const Task* task, Change change) {
  Counts& c = counts();
  std::lock_guard lock(c.mutex);
  // A thread asks for the same task row after row: its entry is remembered
  // (entries are never removed, so the address stays good).
  thread_local int64_t last_handle = 0;
  thread_local TaskHoldCount* last = nullptr;
  if (!last || last_handle != task->handle) {
    last = &c.by_task[task->handle];
    last_handle = task->handle;
  }
  return change(*last);
}

enum class Serve { nothing, deletion, poll };
}  // namespace

TaskHoldCount host_task_hold_count(const Task* task) {
  if (!task) return {};
  return with_count(task, [](TaskHoldCount& n) { return n; });
}

void host_task_hold(Task* task) {
  if (task) with_count(task, [](TaskHoldCount& n) { return ++n.depth; });
}

Status host_task_release(Task* task) {
  if (!task) return 0;
  const Serve serve = with_count(task, [](TaskHoldCount& n) {
    YOL_ASSERT(n.depth > 0);  // every release follows its hold
    if (--n.depth > 0) return Serve::nothing;
    return n.delete_asked ? Serve::deletion : n.poll_asked ? Serve::poll : Serve::nothing;
  });
  switch (serve) {
    case Serve::deletion: return wtdelet(task);
    case Serve::poll: return wtpoll(task);
    case Serve::nothing: break;
  }
  return 0;
}

bool host_task_held(const Task* task) { return host_task_hold_count(task).depth > 0; }

Status wtdelet(Task* task) {
  if (!task) return st::make(0x80000001u);
  const bool held = with_count(task, [](TaskHoldCount& n) {
    if (n.depth > 0) return n.delete_asked = true;
    n.delete_asked = n.poll_asked = false;  // a deleted task polls no more
    return false;
  });
  if (!held) host_task_end(task);
  return 0;
}

Status wtpoll(Task* task) {
  if (!task) return st::make(0x80000001u);
  with_count(task, [](TaskHoldCount& n) {
    if (n.depth > 0) return n.poll_asked = true;
    n.poll_asked = false;
    ++n.polls;
    return false;
  });
  return 0;
}

TaskHold::TaskHold() : TaskHold(host_current_task()) {}

TaskHold::TaskHold(Task* task) : task_(task) { host_task_hold(task_); }

TaskHold::~TaskHold() { release(); }

Status TaskHold::release() {
  Task* task = task_;
  task_ = nullptr;
  return host_task_release(task);
}
