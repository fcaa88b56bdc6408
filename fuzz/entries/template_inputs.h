// The template compiler over source text nobody has checked: the input's
// first byte picks the class of the definition (modulo the number of class
// words: table, column, header, style, tagset, event, ...), the rest is the
// text of its statements, up to its END, which a new TEMPLATE object of that
// class parses, nested definitions and all. The caller registers the
// compiler module.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct Object;

// Answers the parse's status; *state receives the parse's end state.
Status compile_template_source_input(Object* string_manager, const uint8_t* data, size_t size, int32_t* state);
