// Tracing of the main module: the trace-line writer (yoltrce).
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "host/core/status.h"
#include "host/core/tasks.h"
#include "yol/include/yol_object.h"

// Writes one trace line: "YOL: " [TASK(...) ] [OBJ(class) ] [OM_name(n) ] [": " text].
void yoltrce(const ClassLayout* cls, const Task* task, int32_t selector, const char* format, ...);

// Methods write their "Entered."/"Exited." lines through TraceGuard
// (host/classes/methods.h); YOL.YOL installs the writer (root_class.cpp).
