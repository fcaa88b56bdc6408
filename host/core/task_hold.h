// Deferred scheduling of a task: while code that must not be cut short runs
// in a task (a document method, which may call others), the task is held,
// and the host's request to delete the task or to poll the scheduler waits
// until the outermost hold ends. The last one out serves what was asked: the
// deletion (`wtdelet`), or else the poll (`wtpoll`). A held task is never
// deleted under the code that holds it.
//
//   Status doc_make_dir(...) {
//     TaskHold hold;          // the current task; none: nothing is held
//     ...
//   }                         // the last hold out serves a pending request
#pragma once
#include "host/classes/classes.h"
#include "host/core/status.h"
#include "host/core/tasks.h"

// What a task defers while it is held: the depth of the nested holds, and
// the requests that wait for the outermost one to end.
struct TaskHoldCount {
  int32_t depth = 0;
  bool delete_asked = false;
  bool poll_asked = false;
  int64_t polls = 0;  // polls served
};
// The task's count as it stands (all zero for a task never held or polled).
TaskHoldCount host_task_hold_count(const Task* task);

// Raises the task's hold count (no task: nothing).
void host_task_hold(Task* task);
// Lowers it; when it returns to 0, serves a pending deletion, else a pending
// poll, and answers what that answered.
Status host_task_release(Task* task);
// Whether the task is held now.
bool host_task_held(const Task* task);

// The host's requests, and the services that serve them. For a held task
// each is kept for the end of the outermost hold and answers 0; otherwise it
// is served at once. `wtdelet` ends the task's context (its record stays, so
// a handle to it never dangles); `wtpoll` takes the poll off and counts it:
// this host runs one task at a time, so a poll has nothing else to run.
Status wtdelet(Task* task);
Status wtpoll(Task* task);

// The current task held for the length of a scope.
class TaskHold {
 public:
  TaskHold();
  explicit TaskHold(Task* task);
  ~TaskHold();
  TaskHold(const TaskHold&) = delete;
  TaskHold& operator=(const TaskHold&) = delete;
  // Ends the hold before the scope does and answers what serving the
  // pending request answered (the destructor drops that answer).
  Status release();

 private:
  Task* task_;
};

// A method that holds the current task while it runs, for a method table:
//   {sel::make_dir, held<doc_make_dir>, Bind::instance}
// It answers the method's failure, else the failure of serving a pending
// request, else the method's own answer (a positive status, such as "a link
// that leads nowhere", reaches the caller), else what serving answered.
template <MethodFn F>
Status held(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
            Callable* callable) {
  TaskHold hold;
  const Status s = F(self, context, selector, count, items, callable);
  const Status r = hold.release();
  if (failed(s) || failed(r)) return failed(s) ? s : r;
  return s != 0 ? s : r;
}
