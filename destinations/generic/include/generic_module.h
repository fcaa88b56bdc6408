// The generic document module's lookup entry: what a program that loads the
// module itself (a test harness, a benchmark, a fuzz target) registers under
// "quvmrk".
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvmrk(int32_t flag, ClassRequest** request);
