// The set-ups of the formatting engine's classes GENDOC.FONT and GENDOC.COLOR.
#pragma once
#include "host/classes/classes.h"

Status genfont(ClassRequest* request);
Status gencolor(ClassRequest* request);
