// Tasks of the remote interface: images registered by entry name and run as
// tasks on threads of their own, the per-task cell of a pending notification,
// routines run when a task ends, the session record the host sees as current,
// and the thread identities and kernel extensions that this host does not have.
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "host/remote/remote_host.h"

namespace {
struct Images {
  std::mutex mutex;
  std::map<std::string, TaskRoutine> routines;
};

Images& images() {
  static Images i;
  return i;
}

std::string trimmed(const char* name, size_t length) {
  std::string n(name, strnlen(name, length));
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

TaskRoutine routine_of(const std::string& name) {
  Images& i = images();
  std::lock_guard lock(i.mutex);
  auto it = i.routines.find(name);
  return it == i.routines.end() ? nullptr : it->second;
}

struct Running {
  std::unique_ptr<Task> task;
  std::thread thread;
};

struct Threads {
  std::mutex mutex;
  std::list<Running> running;
  ~Threads() { join_all(); }
  void join_all() {
    std::list<Running> all;
    {
      std::lock_guard lock(mutex);
      all.swap(running);
    }
    for (Running& r : all)
      if (r.thread.joinable()) r.thread.join();
  }
};

Threads& threads() {
  static Threads t;
  return t;
}

// The routines a task runs when it ends; a thread that is no yytcret task
// runs them when the thread ends.
struct TaskExits {
  std::vector<void (*)()> routines;
  void run() {
    auto all = std::move(routines);
    routines.clear();
    for (auto r : all) r();
  }
  ~TaskExits() { run(); }
};
thread_local TaskExits t_exits;
thread_local void* t_cell = nullptr;
thread_local RemoteSessionRecord* t_session_record = nullptr;

void run_task(Task* task, TaskRoutine routine, void** argument, HostEvent* ended) {
  host_set_current_task(task);
  routine(nullptr, argument);
  t_exits.run();
  host_set_current_task(nullptr);
  if (ended) wtgpost(ended, 0);
}
}  // namespace

Status viname(const char* name, TaskRoutine routine) {
  if (!name || !routine) return st::too_few_items;
  Images& i = images();
  std::lock_guard lock(i.mutex);
  i.routines[trimmed(name, 8)] = routine;
  return 0;
}

Status wiloadv(const char* name) {
  if (!name) return st::too_few_items;
  return routine_of(trimmed(name, 8)) ? 0 : remst::no_image;
}

Status yytcret(Task** handle, const TaskCreateBlock* block) {
  if (!handle || !block || !block->session) return st::too_few_items;
  TaskRoutine routine = routine_of(trimmed(block->image, sizeof block->image));
  if (!routine) return remst::no_image;
  auto task = std::make_unique<Task>();
  task->name.assign(block->name ? block->name : "", block->name ? static_cast<size_t>(block->name_length) : 0);
  task->session = block->session->session;
  task->started = true;
  Task* t = task.get();
  *handle = t;
  Threads& all = threads();
  std::lock_guard lock(all.mutex);
  all.running.push_back({std::move(task), std::thread(run_task, t, routine, block->argument, block->ended)});
  return 0;
}

void host_remote_tasks_join() { threads().join_all(); }

Status wtidtgt(int32_t, void** identity) {
  if (identity) *identity = nullptr;
  return remst::identity_absent;
}

Status wtidtst(int32_t, void*) { return 0; }

RemoteSessionRecord* vtrcset(RemoteSessionRecord* record) {
  RemoteSessionRecord* before = t_session_record;
  t_session_record = record;
  return before;
}

void** host_remote_task_cell() { return &t_cell; }

Status host_remote_task_exit(void (*routine)()) {
  if (!routine) return st::too_few_items;
  for (auto r : t_exits.routines)
    if (r == routine) return 0;
  t_exits.routines.push_back(routine);
  return 0;
}

void* host_remote_extension(const char*, int32_t) { return nullptr; }
