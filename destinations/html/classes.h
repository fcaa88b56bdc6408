// The class set-ups of quvhtm, and the thin classes that add nothing to their
// text-output parents but must exist in package HTML (a document makes its
// environments, fonts and colours by class name in its own package).
#pragma once
#include "host/classes/classes.h"

Status htmoda(ClassRequest* request);   // HTML.ODA
Status htmdoc(ClassRequest* request);   // HTML.DOCUMENT
Status htmenv(ClassRequest* request);   // HTML.ENVIRONMENT
Status htmenvm(ClassRequest* request);  // HTML.ENV_MGR
Status htmfont(ClassRequest* request);  // HTML.FONT
Status htmclr(ClassRequest* request);   // HTML.COLOR
Status htmtbvl(ClassRequest* request);  // HTML.TABLE_VIEW
Status htmtbl(ClassRequest* request);   // HTML.TABLE
Status htmtrow(ClassRequest* request);  // HTML.TROW
Status htmtcell(ClassRequest* request); // HTML.TCELL
Status htmtrel(ClassRequest* request);  // HTML.TREE_VIEW
Status htmbyv(ClassRequest* request);   // HTML.BY_VIEW
Status htmbchv(ClassRequest* request);  // HTML.BATCH_VIEW
Status htmnulv(ClassRequest* request);  // HTML.NULL_VIEW
Status htmbiev(ClassRequest* request);  // HTML.BIELEM_VIEW
Status htmbitv(ClassRequest* request);  // HTML.BITABLE_VIEW
Status htmgsgvl(ClassRequest* request); // HTML.GRSEG_VIEW
Status htmrptv(ClassRequest* request);  // HTML.REPORT_VIEW
Status htmrepv(ClassRequest* request);  // HTML.REP_VIEW
Status htmfrev(ClassRequest* request);  // HTML.FREQ_VIEW
// A view of package HTML over GENDOC.<name> that adds nothing, sized as its parent.
Status html_plain_view(ClassRequest* request, const char* name);

// A class of package HTML over GENIO.<name>, sized as its parent's block.
Status html_thin_class(ClassRequest* request, const char* name);
