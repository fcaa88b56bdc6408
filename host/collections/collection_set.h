// COLLECTION.SET: distinct elements in the order they were first added, and
// COLLECTION.ITERATOR, which walks a set.
//
// Set: `add` (164) item [0] the element: a counted text (kept as a copy; equal
// when the bytes are), an object or an integer (equal when the values are);
// adding an element the set holds changes nothing. Attribute 158 (read-only,
// int32) is the number of elements. `new_iter` (178) item [0] an object
// out-item: a new iterator on the set, in the set's pool, at the first element.
//
// Iterator: `next` (195) moves to the next element and answers the note
// 0x00008031 when there is none; `attach` (194) item [0] a set: starts again at
// its first element. Read-only attributes: 185 and 186 the current element (a
// counted text for a text element, else the element's item), 187 the current
// element as a whole item, 188 (int32) 1 when the walk is at its end. An
// iterator whose set was deleted is at its end.
#pragma once
#include <cstdint>

#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/core/ids.h"
#include "host/core/status.h"

Status collection_set_setup(ClassRequest* request);       // COLLECTION.SET
Status collection_iterator_setup(ClassRequest* request);  // COLLECTION.ITERATOR

// For the iterator: true for an instance of COLLECTION.SET (or a class derived
// from it); the number of elements of a set (0 for anything else),
// and element `index` (0-based) as its item; false past the end.
bool collection_is_set(const Object* object);
int32_t collection_set_count(Object* set);
bool collection_set_element(Object* set, int32_t index, AttributeItem* out);

// The `new_iter` of the collections: a new COLLECTION.ITERATOR in the
// collection's pool, attached to it, written to `out` (an object out-item).
Status collection_new_iterator(Object* collection, AttributeItem* out);
