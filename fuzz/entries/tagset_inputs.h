// The tagset interpreter over events nobody has checked: the input is a
// tagset in the layout of restore_tagset_input (its events' statements,
// conditions and arguments in the stored form), restored, then run by a
// markup document over a memory stream through a short fixed sequence of
// event calls, within a small run budget. The caller registers the markup
// and template compiler modules.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/core/status.h"

struct Object;

// *unbalanced receives how many environment flags the sequence left on the
// document's stack (0: it ended where it began).
Status run_tagset_input(Object* string_manager, const uint8_t* data, size_t size, int32_t* unbalanced);
