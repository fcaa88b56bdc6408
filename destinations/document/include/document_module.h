// The document store module's lookup entry: what a program that loads the
// module itself (a fuzz target, a test harness) registers under "quvdoc".
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvdoc(int32_t flag, ClassRequest** request);
