// Set-ups of the streams kept outside the process's memory: in an item store,
// with the remote client, in a catalog entry.
#pragma once
#include "host/classes/classes.h"

Status mrkstrild(ClassRequest* request);  // YOL.STREAM_ITEMSTORE
Status mrkstrold(ClassRequest* request);  // YOL.STREAM_OBJECTSERVER
Status mrkstrcld(ClassRequest* request);  // YOL.STREAM_CATALOG
