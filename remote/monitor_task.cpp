// The results-monitor task "YOLX Monitor": subscribes to the session's
// results-window messages of class 8 and turns each into an event for the
// component's clients until the destructor posts its stop event.
#include "host/services/results_channel.h"
#include "remote/blocks.h"
#include "remote/include/yolx_kernel.h"
#include "remote/monitor_decode.h"

namespace yolxc {
namespace {
void release(CallContext* context, InterfaceObject* object) {
  if (object) static_cast<const yolx::BaseMethods*>(object->methods)->release(object, context, nullptr);
}

// Receives until the channel runs empty (true) or fails (false). A stop ends
// it between two messages, so that a busy channel cannot keep the task alive.
bool drain(ResultsChannel* channel, MonitorRun& run, HostEvent* stop) {
  for (;;) {
    if (host_event_posted(stop)) return false;
    ResultsHeader header{};
    const uint8_t* record = nullptr;
    int32_t length = 0;
    const Status s = xamrecv(channel, nullptr, &header, &record, &length);
    if (s == resst::empty) return true;
    if (s != 0) return false;
    monitor_decode(run, header, record, length);
  }
}

void listen(CompBlock* c, MonitorState* state, MonitorRun& run) {
  ResultsChannel* channel = nullptr;
  Status s = xamopen(c->session ? c->session->session : nullptr, state->task, &channel);
  const ResultsFilter filter{8, {0, 0}};
  const ResultsFilter* filters[] = {&filter};
  if (!failed(s)) s = xamsetm(channel, filters, 1);
  HostEvent* gate = nullptr;
  if (!failed(s)) s = xamgate(channel, &gate);
  wtgpost(&state->started, s);
  if (failed(s)) {
    if (channel) xamclos(channel);
    return;
  }
  for (;;) {
    HostEvent* events[] = {&state->stop, gate};
    int32_t which = 0;
    if (failed(wtgwait(events, 2, &which)) || which == 0) break;
    Status posted = 0;
    if (host_event_posted(gate, &posted) && posted != 0) break;
    if (!drain(channel, run, &state->stop)) break;
  }
  xamclos(channel);
}
}  // namespace

void xam_monitor(void*, void** argument) {
  auto* c = static_cast<CompBlock*>(argument ? argument[0] : nullptr);
  if (!c || !c->monitor) return;
  CallContext context;
  if (failed(woiContextInitializeKIV(&context, nullptr))) return;
  MonitorRun run;
  run.context = &context;
  ComponentRef* reference = c->reference;
  ++reference->count;
  context.status = context.strings->query_interface(reference, &context, &yolx::kEventsFireId, &run.events);
  context.status = context.strings->query_interface(reference, &context, &yolx::kFileEventsFireId, &run.file_events);
  drop_reference(reference, &context);
  listen(c, c->monitor, run);
  release(&context, run.events);
  release(&context, run.file_events);
  context.strings->end(&context);
}
}  // namespace yolxc
