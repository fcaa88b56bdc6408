// The set-ups of the markup module's classes.
#pragma once
#include "host/classes.h"

Status yolevt(ClassRequest* request);  // TEMPLATE.EVENT, its run time
