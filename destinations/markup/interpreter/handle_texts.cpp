/*
 * Outdates every cache of handle texts at once.
 */
#include "destinations/markup/interpreter/handle_texts.h"

// Each cache drops its entries only at its next find or keep.
void handle_texts_forget_all() { ++handle_texts_detail::generation; }
