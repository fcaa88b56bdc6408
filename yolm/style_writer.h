// TEMPLATE.STYLE, writing side: the style's `persist_yourself` and the set-up
// that gives the style class this module's methods.
#pragma once
#include "host/classes.h"

Status yoltyl2l(ClassRequest* request);  // TEMPLATE.STYLE
