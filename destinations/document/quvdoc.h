// The document store module: its class-lookup entry and the set-ups of its classes.
#pragma once
#include "destinations/document/include/document_module.h"
#include "dsup/module_frame.h"
#include "host/classes/classes.h"

Status doc(ClassRequest* request);     // YOL.DOCUMENT
Status docman(ClassRequest* request);  // YOL.DOC_MANAGER
Status dociter(ClassRequest* request); // YOL.DOC_ITERATOR
Status doctblh(ClassRequest* request); // YOL.TABLE_HELPER
Status docoda(ClassRequest* request);  // DOCUMENT.ODA
Status doctblv(ClassRequest* request); // DOCUMENT.TABLE_VIEW
Status doctrev(ClassRequest* request); // DOCUMENT.TREE_VIEW
Status docbyv(ClassRequest* request);  // DOCUMENT.BY_VIEW
Status docbatv(ClassRequest* request); // DOCUMENT.BATCH_VIEW
Status docgrsv(ClassRequest* request); // DOCUMENT.GRSEG_VIEW
Status docgrv(ClassRequest* request);  // DOCUMENT.GRAPH_VIEW
Status docrptv(ClassRequest* request); // DOCUMENT.REPORT_VIEW
Status docrepv(ClassRequest* request); // DOCUMENT.REP_VIEW
Status docfrev(ClassRequest* request); // DOCUMENT.FREQ_VIEW
Status docprtv(ClassRequest* request); // DOCUMENT.PRINT_VIEW
Status docrpth(ClassRequest* request); // DOCUMENT.REPORT_HELPER
Status docsgrv(ClassRequest* request); // DOCUMENT.GRAPH_VIEW, asked for as "StatGraphView"
