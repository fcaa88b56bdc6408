// COLLECTION.ASSOCIATIVEARRAY seen from the host's other collection classes:
// its entries by position, for the iterator.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"

struct Object;

// True for an instance of COLLECTION.ASSOCIATIVEARRAY (or a class derived from it).
bool assoc_array_is(const Object* object);
// The number of entries (0 for anything else).
int32_t assoc_array_count(Object* array);
// Entry `index` (0-based, text keys first, then numbers, then handles): its key
// (a counted text, an int64 or a string handle) and its value; false past the end.
bool assoc_array_entry(Object* array, int32_t index, AttributeItem* key, AttributeItem* value);
