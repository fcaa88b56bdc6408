#include "destinations/markup/interpreter/handle_texts.h"

namespace {
// Starts at 1, so that a new cache (generation 0) empties itself first.
uint64_t g_generation = 1;
}  // namespace

void handle_texts_forget_all() { ++g_generation; }
uint64_t handle_texts_generation() { return g_generation; }
