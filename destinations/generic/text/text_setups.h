// The class set-ups of the text-output classes that quvmrk answers.
#pragma once
#include "host/classes.h"

Status mrkstrld(ClassRequest* request);   // YOL.STREAM
Status mrkstrmld(ClassRequest* request);  // YOL.STREAM_MEMORY
