// The report-model module: its class-lookup entry and the set-ups of its
// classes.
#pragma once
#include "dsup/module_frame.h"
#include "host/classes/methods.h"

YOL_EXPORT Status quvyolbi(int32_t flag, ClassRequest** request);

Status bidata(ClassRequest* request);   // BI.DATA
Status biview(ClassRequest* request);   // BI.VIEW
Status bicellc(ClassRequest* request);  // BI.CELLCLTN
Status bicelli(ClassRequest* request);  // BI.CELLCLTNITERATOR
Status bicelv(ClassRequest* request);   // BI.CELL_VIEW

// The module name every class of the module writes in its description.
inline const char* const kBiModules[] = {"QUVYOLBI"};
