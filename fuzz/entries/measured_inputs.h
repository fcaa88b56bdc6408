// The measured cell text writer over texts nobody has checked: the input's
// first byte picks the writer's mode (modulo 3), whether blanks are kept
// (bit 2) and whether the text begins with an image escape whose reference
// the document did make (bit 3); the rest is the cell's text, escapes and
// all. A measured document writes it to a memory stream through a tagset
// with no events: what is fuzzed is the walk over the text (every escape
// bounded by it, a reference followed only when the document made it), not
// what a tagset makes of its events. The caller registers the template,
// markup, generic, adapter and measured modules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct Object;

Status write_measured_cell_input(Object* string_manager, const uint8_t* data, size_t size);
