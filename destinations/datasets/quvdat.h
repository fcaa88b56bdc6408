// The data-set destination module: its class-lookup entry.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvdat(int32_t flag, ClassRequest** request);
