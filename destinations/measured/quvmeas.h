// The measured destination module: its class-lookup entry (package
// "measured").
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvmeas(int32_t flag, ClassRequest** request);
