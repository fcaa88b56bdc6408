// TEMPLATE.STYLE, writing side: the style's `persist_yourself` and the set-up
// that gives the style class this module's methods.
#pragma once
#include "host/classes/classes.h"

Status yoltyl2l(ClassRequest* request);  // TEMPLATE.STYLE
// Its parts, one per file: the compile side (parse, parse_over, semantics)
// and the source listing.
Status yoltyl2l_compile(ClassRequest* request);
Status yoltyl2l_source(ClassRequest* request);
