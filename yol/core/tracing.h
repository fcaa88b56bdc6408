// Tracing of the main module: the trace-line writer (yoltrce) and the
// "Entered."/"Exited." convention of its methods.
#pragma once
#include <cstdint>

#include "host/classes.h"
#include "host/status.h"
#include "host/tasks.h"
#include "yol/include/yol_object.h"

// Writes one trace line: "YOL: " [TASK(...) ] [OBJ(class) ] [OM_name(n) ] [": " text].
void yoltrce(const ClassLayout* cls, const Task* task, int32_t selector, const char* format, ...);

// The method-entry convention: "Entered." and "Exited." lines when the
// session traces methods. A null object (a `new` that failed) has no lines.
inline void yol_trace_line(Object* self, const ClassRecord* context, int32_t selector, const char* text) {
  if (self && yol_tracing(self, context)) yoltrce(context->layout, nullptr, selector, "%s", text);
}
inline void yol_trace_enter(Object* self, const ClassRecord* context, int32_t selector) {
  yol_trace_line(self, context, selector, "Entered.");
}
inline void yol_trace_exit(Object* self, const ClassRecord* context, int32_t selector) {
  yol_trace_line(self, context, selector, "Exited.");
}

// "Entered." and "Exited." around a method's body; the body's status.
template <class Body>
Status yol_traced(Object* self, const ClassRecord* context, int32_t selector, Body body) {
  yol_trace_enter(self, context, selector);
  Status s = body();
  yol_trace_exit(self, context, selector);
  return s;
}

#define YOL_TRACE_ENTER(self, ctx, selector) yol_trace_enter(self, ctx, selector)
#define YOL_TRACE_EXIT(self, ctx, selector) yol_trace_exit(self, ctx, selector)
