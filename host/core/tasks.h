// Sessions, tasks and task contexts: pools, named values, sub-contexts, resources
// with exit handlers, and re-entrant task locks. A "task" is a context the host
// switches to; the current task is per thread, so a second task may run on a
// thread of its own (a new thread has none until host_set_current_task). Tasks
// and contexts are made and ended by one thread; what two tasks' threads share
// beyond that (a document, a store) is guarded by its own lock.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/status.h"

struct Pool;
struct Session;
struct TaskContext;

// Exit handler of a registered resource, run when its context ends.
using ExitHandler = void (*)(TaskContext* context, int32_t handle);

struct Resource {
  void* data = nullptr;
  ExitHandler handler = nullptr;
  bool live = false;
};

struct NamedValue {
  int64_t number = 0;
  std::string text;
};

struct TaskContext {
  std::string name;
  TaskContext* parent = nullptr;
  Session* session = nullptr;
  Pool* pool = nullptr;
  std::vector<TaskContext*> children;
  std::map<std::string, NamedValue, std::less<>> values;
  std::vector<Resource> resources;  // handle = index + 1
  bool ending = false;
};

struct Task {
  int64_t handle = 0;
  std::string name;
  TaskContext* context = nullptr;
  Session* session = nullptr;
  int32_t priority = 0;
  std::string module;   // module a created task runs
  void* argument = nullptr;
  bool started = false;
};

struct Session {
  std::string name;
  Pool* pool = nullptr;
  TaskContext* context = nullptr;  // root context of the session
  void* yol_block = nullptr;       // the block the main module keeps per session
  std::vector<std::unique_ptr<Task>> tasks;
  std::map<std::string, NamedValue, std::less<>> values;  // executive values (suffix, run mode)
};

// ---- Life of sessions and tasks (driven by the front end and by tests) ----
Session* host_session_begin(std::string_view name = "SESSION");
void host_session_end(Session* session);
// A procedure task with its own context under the session's root context.
Task* host_task_begin(Session* session, std::string_view name);
void host_task_end(Task* task);
Task* host_current_task();
void host_set_current_task(Task* task);
TaskContext* host_current_context();
Session* host_current_session();
// Ends a context: its sub-contexts first, then its exit handlers in reverse
// order of registration, then its pool. The context record is freed.
void host_context_end(TaskContext* context);

// ---- Services as the modules call them ----
// The executive of the calling task.
Task* xytgexe(int32_t which);
// Creates (or finds) the named sub-context of the session's root context.
Status xytrcr2(Task* executive, Session* session, const char* name, int32_t length, int32_t a, int32_t b,
               int32_t c, TaskContext** out);
// Creates (or finds) a named sub-context of a context.
Status xytrcrt(TaskContext* parent, const char* name, int32_t length, int32_t size, TaskContext** out);
// Whether a context handle is live: made and not yet ended (and not marked
// dead by a test). A handle that outlived its context answers false.
bool xytrhdl(const TaskContext* context);
// Ends a sub-context (with its own sub-contexts); a root context, or one no
// longer live, is refused with st::bad_item and left alone.
Status xytrdel(TaskContext* context);
// Tests: makes a live context answer dead (or live again) to xytrhdl.
void host_context_mark_dead(const TaskContext* context, bool dead);
// Named values of a context: scope 0 also searches the enclosing contexts.
Status xytngl(TaskContext* context, int32_t scope, const char* name, int32_t length, int64_t* out);
Status xytnsl(TaskContext* context, int32_t scope, const char* name, int32_t length, int64_t value);
Status xytnr(TaskContext* context, const char* name, int32_t length);
// A text value of the session's executive ("__EXECUTIVE_SUFFIX" ...): copies up to
// capacity bytes and sets the length; 0x8001B009 when absent.
Status xytngp(Session* session, int32_t kind, const char* name, int32_t length, char* buffer, int32_t capacity,
              int32_t* out_length);
void host_set_executive_value(Session* session, std::string_view name, std::string_view text, int64_t number = 0);

// Resources with exit handlers.
Status wtrscrt(TaskContext* context, int32_t* handle, void* data, ExitHandler handler);
Status wtrsdel(TaskContext* context, int32_t handle);
void* wtrsdata(TaskContext* context, int32_t handle);

// A task's name.
std::string_view wtinfo(const Task* task);

// Task creation for host modules (the results-window messenger).
Task* xytcret(Task* executive, std::string_view module, int32_t kind, void* argument);
Status wtstpri(Task* task, int32_t priority);
Status vtdoit(Task* task);

// ---- Re-entrant task locks ----
struct TaskLock {
  std::recursive_mutex mutex;
  // Read by any thread's wtstid, so atomic; changed only by the holder.
  std::atomic<const Task*> owner{nullptr};
  int32_t depth = 0;  // the holder's own count
};
Status wtsini(TaskLock* lock);
Status vtsgt(TaskLock* lock);
Status vtsfr(TaskLock* lock);
// st::lock_held when the calling task holds the lock, else 0.
Status wtstid(TaskLock* lock);
