// yolsm: the one road by which anything reaches the open destinations of a
// session, and the server's `end_run`.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/output_paths.h"

// Broadcasts a selector to the destinations of the server whose lists admit
// the path (no list is consulted without a path). A negative selector runs the
// server's own method first; 0 is a query that calls no destination. The
// result is the status of the last call made; a dropped destination (one that
// answered 0x8012213F) resets it to 0.
Status yolsm(Object* server, int32_t selector, int32_t count, AttributeItem* items, OutputPathNode* path);

// The server's end_run (438).
Status server_end_run(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                      Callable*);
