#pragma once
#include <cstdint>

#include "host/classes.h"
#include "host/tasks.h"

// Writes one trace line: "YOL: " [TASK(...) ] [OBJ(class) ] [OM_name(n) ] [": " text].
void yoltrce(const ClassLayout* cls, const Task* task, int32_t selector, const char* format, ...);

// The method-entry convention: trace "Entered."/"Exited." when the session asks.
#define YOL_TRACE_ENTER(self, ctx, selector) \
  do { if (yol_tracing(self, ctx)) yoltrce((ctx)->layout, nullptr, selector, "%s", "Entered."); } while (0)
#define YOL_TRACE_EXIT(self, ctx, selector) \
  do { if (yol_tracing(self, ctx)) yoltrce((ctx)->layout, nullptr, selector, "%s", "Exited."); } while (0)
