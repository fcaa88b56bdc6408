// What the markup destination's small views share: the output interface of
// a set-up's items, the adapter's document, and the body's output counter.
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

// The output interface of item 505 among a set-up's items from the second
// on; null when there is none.
void* markup_view_output(int32_t count, AttributeItem* items);
// The adapter's current document (attribute 765); a status when it has none.
Status markup_view_document(Object* adapter, Object** document);
// Raises the document's output counter (attribute 886) by one.
Status markup_view_count_output(Object* document);
