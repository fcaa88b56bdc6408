// The class set-ups of the text-output classes that quvmrk answers.
#pragma once
#include "host/classes/classes.h"

Status mrkstrld(ClassRequest* request);   // YOL.STREAM
Status mrkstrmld(ClassRequest* request);  // YOL.STREAM_MEMORY
Status mrkdoc(ClassRequest* request);     // GENIO.DOCUMENT
Status mrksect(ClassRequest* request);    // GENIO.SECTION
Status mrkenv(ClassRequest* request);     // GENIO.ENVIRONMENT
Status mrkenvm(ClassRequest* request);    // GENIO.ENV_MGR
Status mrktbl(ClassRequest* request);     // GENIO.TABLE
Status mrktrow(ClassRequest* request);    // GENIO.TROW
Status mrktcell(ClassRequest* request);   // GENIO.TCELL
Status mrkfont(ClassRequest* request);    // GENIO.FONT
Status mrkclr(ClassRequest* request);     // GENIO.COLOR
