// The document procedure (PROC DOCUMENT): the module's entry.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvdocum(int32_t flag, ClassRequest** request);
