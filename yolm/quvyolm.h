// The template compiler module's lookup entry and its set-ups.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes.h"

YOL_EXPORT Status quvyolm(int32_t flag, ClassRequest** request);
