// The template procedure module: PROC TEMPLATE's statements (DEFINE, EDIT, END,
// DELETE, LINK, LIST, SOURCE, TEST, PATH) over the session's template path.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

// Flag 0 initialises; proc_flag::run (host/services/procedure_frame.h) runs the step
// over the host's current tokenizer and ends it with xexit. The module makes
// no class: any class request answers 0x80008008.
YOL_EXPORT Status quvtempl(int32_t flag, ClassRequest** request);
