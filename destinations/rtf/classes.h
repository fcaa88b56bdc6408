// The set-ups of the RTF destination's classes (package "rtf").
#pragma once
#include <span>

#include "host/classes/classes.h"
#include "host/classes/methods.h"

Status rtfoda(ClassRequest* request);   // RTF.ODA
Status rtfdoc(ClassRequest* request);   // RTF.DOCUMENT
Status rtftbl(ClassRequest* request);   // RTF.TABLE
Status rtftrow(ClassRequest* request);  // RTF.TROW
Status rtftcell(ClassRequest* request); // RTF.TCELL
Status rtffont(ClassRequest* request);  // RTF.FONT
Status rtfclr(ClassRequest* request);   // RTF.COLOR
Status rtfenv(ClassRequest* request);   // RTF.ENVIRONMENT
Status rtfenvm(ClassRequest* request);  // RTF.ENV_MGR
Status rtftbvl(ClassRequest* request);  // RTF.TABLE_VIEW
Status rtftrel(ClassRequest* request);  // RTF.TREE_VIEW
Status rtfbyv(ClassRequest* request);   // RTF.BY_VIEW
Status rtfrptv(ClassRequest* request);  // RTF.REPORT_VIEW
Status rtfrepv(ClassRequest* request);  // RTF.REP_VIEW
Status rtffrev(ClassRequest* request);  // RTF.FREQ_VIEW
Status rtfbchvl(ClassRequest* request); // RTF.BATCH_VIEW
Status rtfnulvl(ClassRequest* request); // RTF.NULL_VIEW
Status rtfgsgvl(ClassRequest* request); // RTF.GRSEG_VIEW

// A class of package RTF over GENIO.<name> that adds nothing, sized as its
// parent: the table, row, cell, font, colour and environment classes until
// their RTF writers land.
Status rtf_thin_class(ClassRequest* request, const char* name);
// A class of package RTF over GENIO.<name> with the given methods and
// `extra` bytes of its own after the parent's (at *offset from the parent's
// data); the table, row and cell writers.
Status rtf_over_genio(ClassRequest* request, const char* name, std::span<const Method> methods, size_t extra = 0,
                      int32_t* offset = nullptr);
// A view of package RTF over GENDOC.<name> that adds nothing.
Status rtf_plain_view(ClassRequest* request, const char* name);
