// One component's life between New and its destructor: the constructor
// publishes the communication block "__YOLX_COMM" for the session's text
// streams and starts the results-monitor task; the destructor stops the task
// and withdraws the block, which lives on while a stream still uses it. Also
// the component's own methods Init and ParentGet, and `htmltext`.
#include <cstring>
#include <mutex>
#include <string>

#include "host/core/named_pointers.h"
#include "host/remote/remote_comm.h"
#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"

namespace yolxc {
namespace {
// Keeps a monitor task and a published communication block alive for as long as the component
// lives. The constructor fills the block, publishes it by name and then starts the task; the
// destructor stops the task before it withdraws the block and frees the state both rely on.
// Streams call htmltext, possibly during a withdrawal, so the interfaces in the block change hands
// under one shared lock. A parent stored by yolxinit is held until the destructor and answers
// yolxpg.
constexpr char kImage[] = "YOLXPC  ";
constexpr char kTaskName[] = "YOLX Monitor";
constexpr int32_t kCommNameLength = sizeof kRemoteCommName - 1;

// Guards taking an interface out of a block against a stream taking a use of it.
std::mutex& comm_guard() {
  // Built on first use and shared by all components, so one lock covers every block.
  static std::mutex m;
  return m;
}

RemoteOwner* owner_of(const CompBlock* c) { return c->session ? c->session->owner : nullptr; }
Session* session_of(const CompBlock* c) { return c->session ? c->session->session : nullptr; }

void release_interface(CallContext* context, InterfaceObject* object) {
  if (!object) return;
  static_cast<const yolx::BaseMethods*>(object->methods)->release(object, context, nullptr);
}

// The fire-event interfaces of a reference, each status into the context.
void take_interfaces(ComponentRef* reference, CallContext* context, InterfaceObject** events,
                     InterfaceObject** file_events) {
  // The extra count holds the reference through both queries and is dropped at the end.
  ++reference->count;
  context->status = context->strings->query_interface(reference, context, &yolx::kEventsFireId, events);
  context->status = context->strings->query_interface(reference, context, &yolx::kFileEventsFireId, file_events);
  drop_reference(reference, context);
}

// Removes the name first, so that no new stream finds the block, then takes the interfaces out and
// drops the component's use. Clearing state->block makes a second call do nothing.
void withdraw_block(CompBlock* c, MonitorState* state, CallContext* context) {
  RemoteCommBlock* block = state->block;
  if (!block) return;
  yytnr(session_of(c), kRemoteCommName, kCommNameLength, static_cast<int64_t>(reinterpret_cast<intptr_t>(block)));
  InterfaceObject* events = nullptr;
  InterfaceObject* file_events = nullptr;
  {
    // Under this lock a stream either adds its own reference before the pointer is taken or finds
    // null afterwards.
    std::lock_guard lock(comm_guard());
    events = std::atomic_ref<InterfaceObject*>(block->events).exchange(nullptr);
    file_events = std::atomic_ref<InterfaceObject*>(block->file_events).exchange(nullptr);
  }
  remote_comm_drop(block);
  state->block = nullptr;
  // Released outside the lock, since a release can run other code, and through the saved pointers,
  // since the block may be gone after the drop.
  release_interface(context, events);
  release_interface(context, file_events);
}

// The constructor's undoing of everything it made.
Status undo_ctor(CompBlock* c, MonitorState* state, CallContext* context, Status status) {
  // Returns what record_failure reports rather than the raw status. It also serves failures before
  // the block was published, because withdraw_block returns at once when state->block is null.
  context->status = status;
  const Status reported = context->failures->record_failure(context, status, status);
  withdraw_block(c, state, context);
  remote_free(c->session->memory, state, sizeof(MonitorState));
  c->monitor = nullptr;
  return reported;
}

// Waits for the monitor to report: its set-up status, or why it ended first.
Status wait_for_start(MonitorState* state) {
  // The order gives which its meaning: 0 is started, 1 is ended.
  HostEvent* events[] = {&state->started, &state->ended};
  int32_t which = 0;
  Status s = wtgwait(events, 2, &which);
  if (failed(s)) return s;
  Status posted = 0;
  // A task that ends before reporting its start counts as a failure even if it posted 0; that case
  // becomes task_ended.
  if (which == 1) return host_event_posted(&state->ended, &posted) && posted != 0 ? posted : remst::task_ended;
  host_event_posted(&state->started, &posted);
  if (posted != 0) {
    // The task ends after a failed set-up: nothing it uses may go before it has.
    HostEvent* ended[] = {&state->ended};
    wtgwait(ended, 1, &which);
  }
  return posted;
}

Status start_task(CompBlock* c, MonitorState* state) {
  Task* executive = xytgexe(1);
  // If the image cannot be loaded, xam_monitor is registered under its name and the load is tried
  // once more.
  if (failed(wiloadv(kImage))) {
    state->routine = xam_monitor;
    Status s = viname(kImage, xam_monitor);
    if (failed(s)) return s;
    s = wiloadv(kImage);
    if (failed(s)) return s;
  }
  // The arguments live in the state and not on the stack, because the task keeps running after
  // this function returns.
  state->argument[0] = c;
  state->argument[1] = nullptr;
  TaskCreateBlock block{executive, {}, kTaskName, int32_t(sizeof kTaskName - 1), 1, c->session, nullptr, &state->ended,
                        0, state->argument};
  std::memcpy(block.image, kImage, sizeof block.image);
  Status s = yytcret(&state->task, &block);
  if (failed(s)) return s;
  return wait_for_start(state);
}
}  // namespace

Status yolxV1m1ctor(CompBlock* c, CallContext* context) {
  auto* state = static_cast<MonitorState*>(remote_alloc(c->session ? c->session->memory : nullptr, sizeof(MonitorState)));
  if (!state) return report_failure(context, st::out_of_memory);
  c->monitor = state;
  // The events must be clear before the task starts, or an old post could pass for a report from
  // it.
  wtgclr(&state->started);
  wtgclr(&state->stop);
  wtgclr(&state->ended);
  RemoteOwner* owner = owner_of(c);
  auto* block = static_cast<RemoteCommBlock*>(remote_alloc(owner ? owner->memory : nullptr, sizeof(RemoteCommBlock)));
  if (!block) return undo_ctor(c, state, context, st::out_of_memory);
  std::memcpy(block->tag, kRemoteCommTag, sizeof kRemoteCommTag);
  block->owner = owner;
  // This one use belongs to the component and is given up in withdraw_block.
  block->uses = 1;
  state->block = block;
  // The interfaces and the routine go in before the name is published, since a stream can find the
  // block from then on.
  take_interfaces(c->reference, context, &block->events, &block->file_events);
  block->htmltext = htmltext;
  Status s = yytnsp(session_of(c), 1, kRemoteCommName, kCommNameLength, static_cast<int64_t>(reinterpret_cast<intptr_t>(block)),
                    reinterpret_cast<void*>(htmltext));
  if (failed(s)) {
    // No name was set, so the block is freed directly. Clearing the pointer first keeps undo_ctor
    // from withdrawing it again.
    state->block = nullptr;
    release_interface(context, block->events);
    release_interface(context, block->file_events);
    remote_free(owner->memory, block, sizeof(RemoteCommBlock));
    return undo_ctor(c, state, context, s);
  }
  s = start_task(c, state);
  if (failed(s)) return undo_ctor(c, state, context, s);
  return 0;
}

Status yolxV1m1dtor(CompBlock* c, CallContext* context) {
  MonitorState* state = c->monitor;
  if (!state) return 0;
  // The task was given the component, so nothing may be freed until it has posted ended.
  wtgpost(&state->stop, 0);
  HostEvent* ended[] = {&state->ended};
  int32_t which = 0;
  wtgwait(ended, 1, &which);
  withdraw_block(c, state, context);
  // Gives back the count that yolxinit added to the parent.
  if (state->parent) {
    drop_reference(state->parent, context);
    state->parent = nullptr;
  }
  remote_free(c->session->memory, state, sizeof(MonitorState));
  c->monitor = nullptr;
  context->status = 0;
  return 0;
}

// Without a monitor there is nowhere to keep the parent, and the call still succeeds. Otherwise
// the parent is counted so that it stays until the destructor.
Status yolxinit(void* component, CallContext*, ComponentRef* parent) {
  auto* c = static_cast<CompBlock*>(component);
  if (!c->monitor) return 0;
  c->monitor->parent = parent;
  if (parent) ++parent->count;
  return 0;
}

Status yolxpg(void* component, CallContext* context, InterfaceObject** out) {
  auto* c = static_cast<CompBlock*>(component);
  ComponentRef* parent = c->monitor ? c->monitor->parent : nullptr;
  const Status s = context->strings->query_interface(parent, context, &yolx::kAutomationId, out);
  context->status = s;
  return s;
}

int32_t htmltext(RemoteCommBlock* block, void*, const char* text) {
  // An early look without the lock spares building a context when there is no listener. It is
  // repeated under the lock, because the interface may be withdrawn in between.
  if (!block || !remote_comm_events(block)) return 0;
  CallContext context;
  if (failed(woiContextInitializeKIV(&context, nullptr))) return 1;
  InterfaceObject* events = nullptr;
  {
    std::lock_guard lock(comm_guard());
    events = remote_comm_events(block);
    // This extra reference keeps the interface usable after the lock is released, even if the
    // block is withdrawn during the event.
    if (events) static_cast<const yolx::EventsMethods*>(events->methods)->add_ref(events, &context, nullptr);
  }
  if (events) {
    const auto* methods = static_cast<const yolx::EventsMethods*>(events->methods);
    const std::u32string wide = wide_text(text ? text : "");
    char32_t* copy = nullptr;
    // The length leaves out the zero: for 5 characters the zero goes to index 5. If no string can
    // be had, the event is skipped and the result is still 0.
    if (!failed(context.strings->alloc_string(&context, 0, static_cast<int64_t>(wide.size()), &copy)) && copy) {
      wide.copy(copy, wide.size());
      copy[wide.size()] = 0;
      methods->html_text(events, &context, copy);
      // The copy is freed as soon as the event returns.
      context.strings->free_string(&context, 0, copy);
    }
    methods->release(events, &context, nullptr);
  }
  // Ends the context set up above and must come last, since the release still uses it.
  context.strings->end(&context);
  return 0;
}
}  // namespace yolxc
