// The set-ups of the RTF destination's classes (package "rtf").
#pragma once
#include "host/classes.h"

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

// A class of package RTF over GENIO.<name> that adds nothing, sized as its
// parent: the table, row, cell, font, colour and environment classes until
// their RTF writers land.
Status rtf_thin_class(ClassRequest* request, const char* name);
// A view of package RTF over GENDOC.<name> that adds nothing.
Status rtf_plain_view(ClassRequest* request, const char* name);
