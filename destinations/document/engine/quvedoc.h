// The document data engine (module quvedoc): the tables stored in a document
// read as data sets of a library assigned with the engine QUVEDOC.
#pragma once
#include <cstdint>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"

// The module's entry: flag engine_flag::load (host/stores/library_engine.h) with an
// EngineRequest in place of the class request loads the engine; the module
// has no classes of its own.
YOL_EXPORT Status quvedoc(int32_t flag, ClassRequest** request);
