// What the document destination's views ask of the adapter that made them,
// beyond its attributes.
#pragma once
#include "host/classes.h"

// Marks the output the adapter stored last for discarding: its directory is
// deleted when its level ends (st::bad_item when the adapter stored none).
Status doc_adapter_discard(Object* adapter);
