// The class set-ups of the text-output classes that quvmrk answers.
#pragma once
#include "host/classes.h"

Status mrkstrld(ClassRequest* request);   // YOL.STREAM
Status mrkstrmld(ClassRequest* request);  // YOL.STREAM_MEMORY
Status mrkdoc(ClassRequest* request);     // GENIO.DOCUMENT
Status mrksect(ClassRequest* request);    // GENIO.SECTION
