// Method trace lines for the classes of other modules that do not derive from
// YOL.YOL (streams, sections): their objects carry no session block in their
// data, so the session's trace switch is found through the task context that
// owns the object's pool (the current one when the pool has no owner), and the
// line is written by the main module's trace writer. Both go through the
// service vector, so a module calls nothing of the main module directly.
//
//   constexpr Method kMethods[] = {{sel::write, session_traced<stream_write>, Bind::instance}, ...};
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

// Whether bit 0 of the trace switch of the session that owns `self` is on.
inline bool session_tracing(const Object* self) {
  if (!g_method_trace_hooks.words_on) return false;  // no session's switch is on
  TaskContext* owner = self && self->pool ? self->pool->owner : nullptr;
  const SessionControlBlock* block = yolv::yolggcb(owner);
  return block && (block->trace_mask & 1u);
}

// "Entered." now and "Exited." when it goes, when the session traces methods.
// Whether to trace is decided on entry: a method may delete its object.
class SessionTraceGuard {
 public:
  SessionTraceGuard(Object* self, const ClassRecord* context, int32_t selector)
      : context_(context), selector_(selector), on_(context && session_tracing(self)) {
    if (on_) yolv::yoltrce(context_->layout, nullptr, selector_, "%s", "Entered.");
  }
  ~SessionTraceGuard() {
    if (on_) yolv::yoltrce(context_->layout, nullptr, selector_, "%s", "Exited.");
  }
  SessionTraceGuard(const SessionTraceGuard&) = delete;
  SessionTraceGuard& operator=(const SessionTraceGuard&) = delete;

 private:
  const ClassRecord* context_;
  int32_t selector_;
  bool on_;
};

// A method bound with its trace lines around it.
template <MethodFn F>
Status session_traced(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable* callable) {
  SessionTraceGuard trace(self, context, selector);
  return F(self, context, selector, count, items, callable);
}
