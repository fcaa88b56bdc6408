/*
 * Builds a tree of contexts per session and the tasks that point into it. A session has one root
 * context, which its first task shares; tasks made later get a child of the root, and xytrcrt adds
 * named children below any context. Two process-wide sets hold the addresses of live contexts and
 * of those marked dead, so a stale handle can be tested without reading through it. Teardown goes
 * from the leaves to the root, and the session frees its task records last.
 */
#include "host/core/tasks.h"

#include <algorithm>
#include <atomic>
#include <set>

#include "host/core/named_pointers.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"

namespace {
// Each thread runs as a task of its own: the current task is the thread's.
thread_local Task* g_current = nullptr;
// Counts across all sessions, starting at 1, so the default 0 of a Task is not a handle given out
// here.
std::atomic<int64_t> g_next_task_handle{1};

constexpr Status kNamedAbsent = st::make(0x8001B009u);

// The contexts made and not yet ended, and those a test marked dead.
std::set<const TaskContext*>& live_contexts() {
  static std::set<const TaskContext*> live;
  return live;
}
std::set<const TaskContext*>& dead_contexts() {
  static std::set<const TaskContext*> dead;
  return dead;
}

// The context is linked and registered even when wmrpc gives no pool; a caller that refuses such a
// context must take it down with host_context_end, as xytrcrt does.
TaskContext* new_context(Session* session, TaskContext* parent, std::string_view name) {
  auto* ctx = new TaskContext;
  ctx->name = std::string(name);
  ctx->parent = parent;
  ctx->session = session;
  ctx->pool = wmrpc(0, 4096, 0, ctx);
  if (parent) parent->children.push_back(ctx);
  live_contexts().insert(ctx);
  return ctx;
}

Task* new_task(Session* session, std::string_view name, TaskContext* ctx) {
  auto task = std::make_unique<Task>();
  task->handle = g_next_task_handle++;
  task->name = std::string(name);
  task->context = ctx;
  task->session = session;
  // The session owns the task. Growth of the vector moves only the unique_ptr, so the raw pointer
  // returned stays valid until the session is deleted.
  session->tasks.push_back(std::move(task));
  return session->tasks.back().get();
}

// Task creation does not look for an existing name, so siblings may share one; the oldest is then
// found.
TaskContext* find_child(TaskContext* parent, std::string_view name) {
  for (auto* c : parent->children)
    if (c->name == name) return c;
  return nullptr;
}
}  // namespace

Session* host_session_begin(std::string_view name) {
  auto* s = new Session;
  s->name = std::string(name);
  // The root comes first because the session's pool is made with it. The MAIN task shares this
  // root, which is why the ending functions compare a task's context with s->context.
  s->context = new_context(s, nullptr, name);
  s->pool = wmrpc(0, 4096, 0, s->context);
  g_current = new_task(s, "MAIN", s->context);
  return s;
}

void host_context_end(TaskContext* ctx) {
  if (!ctx || ctx->ending) return;
  // Set before any handler runs: a handler that ends the same context again returns at once, and
  // xytrhdl already answers false.
  ctx->ending = true;
  while (!ctx->children.empty()) host_context_end(ctx->children.back());
  // Counts down by index: three resources are visited at 2, 1, 0 and their handlers receive
  // handles 3, 2, 1.
  for (size_t i = ctx->resources.size(); i-- > 0;) {
    Resource& r = ctx->resources[i];
    // The resource is still live during its handler, so wtrsdata can fetch the data there; the
    // pool, too, is dropped only after the last handler.
    if (r.live && r.handler) r.handler(ctx, static_cast<int32_t>(i + 1));
    r.live = false;
  }
  if (ctx->parent) {
    auto& sib = ctx->parent->children;
    // Leaving the parent's list is also what lets the parent's own loop over its children come to
    // an end.
    sib.erase(std::remove(sib.begin(), sib.end(), ctx), sib.end());
  }
  xmpoold(ctx->pool);
  live_contexts().erase(ctx);
  // A later context may be allocated at this same address and must not start out marked dead.
  dead_contexts().erase(ctx);
  delete ctx;
}

bool xytrhdl(const TaskContext* ctx) {
  // The set is searched by address before ctx->ending is read, so a freed context is not
  // dereferenced.
  return ctx && live_contexts().count(ctx) && !ctx->ending && !dead_contexts().count(ctx);
}

Status xytrdel(TaskContext* ctx) {
  if (!ctx || !live_contexts().count(ctx) || !ctx->parent) return st::bad_item;
  host_context_end(ctx);
  return 0;
}

void host_context_mark_dead(const TaskContext* ctx, bool dead) {
  if (dead && live_contexts().count(ctx)) dead_contexts().insert(ctx);
  else dead_contexts().erase(ctx);
}

void host_session_end(Session* s) {
  if (!s) return;
  // Task contexts first, then the session's own sub-contexts and root.
  for (size_t i = s->tasks.size(); i-- > 0;) {
    Task* t = s->tasks[i].get();
    // A task on the root context is passed over here; the root is ended once, after all the tasks.
    if (t->context && t->context != s->context) host_context_end(t->context);
    t->context = nullptr;
  }
  host_context_end(s->context);
  s->context = nullptr;
  xmpoold(s->pool);
  host_named_pointers_drop(s);
  // Must precede the delete, which frees the task g_current points to. The pointer is per thread,
  // so another thread's current task is not cleared here.
  if (g_current && g_current->session == s) g_current = nullptr;
  delete s;
}

Task* host_task_begin(Session* s, std::string_view name) {
  return new_task(s, name, new_context(s, s->context, name));
}

// Only the context goes; the Task record stays in the session's list, with a null context, until
// the session ends.
void host_task_end(Task* task) {
  if (!task) return;
  Session* s = task->session;
  if (task->context && task->context != s->context) host_context_end(task->context);
  task->context = nullptr;
  // The front task is MAIN, pushed by host_session_begin and not removed before the session ends.
  if (g_current == task) g_current = s->tasks.empty() ? nullptr : s->tasks.front().get();
}

Task* host_current_task() { return g_current; }
void host_set_current_task(Task* task) { g_current = task; }
TaskContext* host_current_context() { return g_current ? g_current->context : nullptr; }
Session* host_current_session() { return g_current ? g_current->session : nullptr; }

Task* xytgexe(int32_t) { return g_current; }

Status xytrcr2(Task*, Session* session, const char* name, int32_t length, int32_t, int32_t, int32_t,
               TaskContext** out) {
  if (!session || !out || length < 0) return st::make(0x80000001u);
  return xytrcrt(session->context, name, length, 0, out);
}

Status xytrcrt(TaskContext* parent, const char* name, int32_t length, int32_t, TaskContext** out) {
  if (!parent || !out || length < 0) return st::make(0x80000001u);
  // The name is taken by length, so it needs no terminator and trailing blanks count in the match.
  std::string_view n(name, static_cast<size_t>(length));
  TaskContext* ctx = find_child(parent, n);
  if (!ctx) {
    ctx = new_context(parent->session, parent, n);
    if (!ctx->pool) {
      // Kept without its pool, the context would be found again by name and
      // fail every later user; it goes now, and the caller may try again.
      host_context_end(ctx);
      *out = nullptr;
      return st::out_of_memory;
    }
  }
  *out = ctx;
  return 0;
}

Status xytngl(TaskContext* ctx, int32_t scope, const char* name, int32_t length, int64_t* out) {
  std::string_view n(name, static_cast<size_t>(length < 0 ? 0 : length));
  // Kept aside because ctx is null once the walk has passed the root.
  const Session* session = ctx ? ctx->session : nullptr;
  // Scope 0 from a task's context looks there, then in the root, then among the session's named
  // pointers; any other scope looks in the given context alone.
  for (; ctx; ctx = (scope == 0 ? ctx->parent : nullptr)) {
    auto it = ctx->values.find(n);
    if (it != ctx->values.end()) {
      // A null out turns the call into a test for existence.
      if (out) *out = it->second.number;
      return 0;
    }
  }
  // Then what another task published for the whole session.
  if (scope == 0 && session && host_named_pointer(session, name, length, out) == 0) return 0;
  return kNamedAbsent;
}

Status xytnsl(TaskContext* ctx, int32_t, const char* name, int32_t length, int64_t value) {
  if (!ctx || length < 0) return st::make(0x80000001u);
  ctx->values[std::string(name, static_cast<size_t>(length))].number = value;
  return 0;
}

// Removes the name from this context alone; a value of the same name in an enclosing context then
// shows through to xytngl with scope 0.
Status xytnr(TaskContext* ctx, const char* name, int32_t length) {
  if (!ctx || length < 0) return kNamedAbsent;
  auto it = ctx->values.find(std::string_view(name, static_cast<size_t>(length)));
  if (it == ctx->values.end()) return kNamedAbsent;
  ctx->values.erase(it);
  return 0;
}

Status xytngp(Session* s, int32_t, const char* name, int32_t length, char* buffer, int32_t capacity,
              int32_t* out_length) {
  if (out_length) *out_length = 0;
  if (!s || length < 0) return kNamedAbsent;
  auto it = s->values.find(std::string_view(name, static_cast<size_t>(length)));
  if (it == s->values.end()) return kNamedAbsent;
  const std::string& t = it->second.text;
  // The length reported is that of the copy, not of the stored text: ten bytes into a capacity of
  // 4 gives 4. No terminator is added.
  int32_t n = std::min<int32_t>(capacity, size32(t.size()));
  if (buffer && n > 0) t.copy(buffer, static_cast<size_t>(n));
  if (out_length) *out_length = n;
  return 0;
}

void host_set_executive_value(Session* s, std::string_view name, std::string_view text, int64_t number) {
  auto& v = s->values[std::string(name)];
  v.text = std::string(text);
  v.number = number;
  // Run-mode style values are also read as named longs of the session context.
  if (s->context) s->context->values[std::string(name)].number = number;
}

Status wtrscrt(TaskContext* ctx, int32_t* handle, void* data, ExitHandler handler) {
  if (!ctx || !handle) return st::make(0x80000001u);
  ctx->resources.push_back(Resource{data, handler, true});
  *handle = size32(ctx->resources.size());
  return 0;
}

Status wtrsdel(TaskContext* ctx, int32_t handle) {
  if (!ctx || handle < 1 || static_cast<size_t>(handle) > ctx->resources.size()) return st::make(0x80000001u);
  // The slot is kept, as erasing it would shift the handles after it: with three resources,
  // deleting 2 leaves handle 3 at index 2. The exit handler of a deleted resource does not run.
  ctx->resources[static_cast<size_t>(handle - 1)].live = false;
  return 0;
}

void* wtrsdata(TaskContext* ctx, int32_t handle) {
  if (!ctx || handle < 1 || static_cast<size_t>(handle) > ctx->resources.size()) return nullptr;
  const Resource& r = ctx->resources[static_cast<size_t>(handle - 1)];
  return r.live ? r.data : nullptr;
}

std::string_view wtinfo(const Task* task) { return task ? std::string_view(task->name) : std::string_view(); }

// Without an executive the calling thread's session is used. Trailing blanks of the module name
// are cut, so "HOST    " becomes "HOST". The new task does not become current.
Task* xytcret(Task* executive, std::string_view module, int32_t, void* argument) {
  Session* s = executive ? executive->session : host_current_session();
  if (!s) return nullptr;
  std::string name(module);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  Task* t = new_task(s, name, new_context(s, s->context, name));
  t->module = name;
  t->argument = argument;
  return t;
}

Status wtstpri(Task* task, int32_t priority) {
  if (!task) return st::make(0x80000001u);
  task->priority = priority;
  return 0;
}

Status vtdoit(Task* task) {
  if (!task) return st::make(0x80000001u);
  // Records the start only; no thread is launched and the current task does not change.
  task->started = true;
  return 0;
}

// Resets the bookkeeping but not the mutex, so it belongs before the lock's first use.
Status wtsini(TaskLock* lock) {
  if (!lock) return st::make(0x80000001u);
  lock->owner = nullptr;
  lock->depth = 0;
  return 0;
}

Status vtsgt(TaskLock* lock) {
  lock->mutex.lock();
  // Owner and depth are written only once the mutex is held. A nested call by the same thread
  // raises depth from 1 to 2.
  lock->owner = g_current;
  ++lock->depth;
  return 0;
}

Status vtsfr(TaskLock* lock) {
  // Cleared before the unlock, since afterwards another thread may already have set itself as
  // owner. Going from depth 2 to 1 keeps the owner.
  if (--lock->depth == 0) lock->owner = nullptr;
  lock->mutex.unlock();
  return 0;
}

// The owner is compared first: depth is the holder's own count.
Status wtstid(TaskLock* lock) { return (lock->owner == g_current && lock->depth > 0) ? st::lock_held : 0; }
