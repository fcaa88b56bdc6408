// yoldelp: frees an output path's level and every level below it.
#pragma once
#include "host/classes/classes.h"
#include "yol/include/output_paths.h"

// Frees the node in the slot and every level below it, deepest first, and
// clears the slot. With a server each level freed is announced as directory
// end (-530) through the broadcast; without one the levels go silently.
void yoldelp(OutputPathNode** slot, Object* server);

// Frees one level (announcing it first when a server is given): unlinks it from
// its parent unless it is detached, deletes its owned object, returns it to its pool.
void release_level(OutputPathNode* node, Object* server);
