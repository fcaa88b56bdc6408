// What the document destination's views ask of the adapter that made them,
// beyond its attributes.
#pragma once
#include <string>
#include <vector>

#include "host/classes/classes.h"

// Marks the output the adapter stored last for discarding: its directory is
// deleted when its level ends (st::bad_item when the adapter stored none).
Status doc_adapter_discard(Object* adapter);
// Footnotes a view computed for its output (a crosstab's "Frequency = 0"):
// kept with the output stored for it and added to the output's own when it
// ends (st::bad_item when the adapter holds no such output).
Status doc_adapter_add_footnotes(Object* adapter, Object* output, std::vector<std::string> notes);
