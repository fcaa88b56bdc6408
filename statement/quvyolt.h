// The output statement module: its class-lookup entry and its one class.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

// Flag 0 initialises; otherwise answers the class "statement" (any case).
YOL_EXPORT Status quvyolt(int32_t flag, ClassRequest** request);
// The set-up of YOL.STATEMENT.
Status yolstmt(ClassRequest* request);
