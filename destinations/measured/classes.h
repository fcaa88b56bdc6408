// The set-ups of the measured destination's classes (package "measured").
#pragma once
#include <cstdint>
#include <span>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

Status measoda(ClassRequest* request);    // MEASURED.ODA
Status measdoc(ClassRequest* request);    // MEASURED.DOC
Status meastbl(ClassRequest* request);    // MEASURED.TABLE
Status meastrow(ClassRequest* request);   // MEASURED.TROW
Status meastcell(ClassRequest* request);  // MEASURED.TCELL
Status measfont(ClassRequest* request);   // MEASURED.FONT
Status measclr(ClassRequest* request);    // MEASURED.COLOR
Status measenv(ClassRequest* request);    // MEASURED.ENVIRONMENT
Status measenvm(ClassRequest* request);   // MEASURED.ENV_MGR
Status meastbvl(ClassRequest* request);   // MEASURED.TABLE_VIEW
Status meastrel(ClassRequest* request);   // MEASURED.TREE_VIEW
Status measbyv(ClassRequest* request);    // MEASURED.BY_VIEW
Status measrptv(ClassRequest* request);   // MEASURED.REPORT_VIEW
Status measrepv(ClassRequest* request);   // MEASURED.REP_VIEW
Status measfrev(ClassRequest* request);   // MEASURED.FREQ_VIEW
Status measbchv(ClassRequest* request);   // MEASURED.BATCH_VIEW
Status measnulv(ClassRequest* request);   // MEASURED.NULL_VIEW
Status measgsgv(ClassRequest* request);   // MEASURED.GRSEG_VIEW
Status measprtv(ClassRequest* request);   // MEASURED.PRINT_VIEW

// A class of package MEASURED over <parent_package>.<name> with the given
// methods and `extra` bytes of its own after the parent's data (at *offset
// from the start of the instance data); sized as its parent when extra is 0.
Status meas_over(ClassRequest* request, const char* parent_package, const char* name, std::span<const Method> methods,
                 int64_t flags = 0, size_t extra = 0, int32_t* offset = nullptr);
// The same under a registered name of its own (the document: DOC).
Status meas_over_as(ClassRequest* request, const char* own_name, const char* parent_package, const char* name,
                    std::span<const Method> methods, int64_t flags = 0, size_t extra = 0, int32_t* offset = nullptr);
