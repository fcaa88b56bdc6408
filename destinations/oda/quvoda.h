// The root destination module: its class-lookup entry and the set-ups of the
// root adapter and the root views.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/class_setup.h"
#include "host/classes/classes.h"

YOL_EXPORT Status quvoda(int32_t flag, ClassRequest** request);

Status oda(ClassRequest* request);      // YOL.ODA
Status yolview(ClassRequest* request);  // YOL.VIEW
Status yoltblv(ClassRequest* request);  // YOL.TABLE_VIEW
Status yoltrev(ClassRequest* request);  // YOL.TREE_VIEW
Status yolbyv(ClassRequest* request);   // YOL.BY_VIEW
Status yolbchv(ClassRequest* request);  // YOL.BATCH_VIEW
Status yolgsgv(ClassRequest* request);  // YOL.GRSEG_VIEW
