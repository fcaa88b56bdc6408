// The class set-ups of the main module and the lookup entry that calls them.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes.h"

YOL_EXPORT Status quvyol(int32_t flag, ClassRequest** request);

Status yol(ClassRequest* request);  // YOL.YOL
Status yoltrnd(ClassRequest* request);  // YOL.STRING_MANAGER
Status yolfmt(ClassRequest* request);   // YOL.FORMAT

// Exports and withdraws the main module's service vector.
Status zyoli();
Status zyold();
