// The printer destination module: its class-lookup entry.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvpso(int32_t flag, ClassRequest** request);
