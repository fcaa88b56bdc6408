// The data-step module: its class-lookup entry and the set-up of
// DATASTEP.YOLOUT, the object through which a program builds output itself.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

// Flag 0 initialises; otherwise answers the module's classes by (package,
// class), compared ignoring case, in the order of its roster.
YOL_EXPORT Status quvdsi(int32_t flag, ClassRequest** request);
// The set-up of DATASTEP.YOLOUT.
Status yolout(ClassRequest* request);
