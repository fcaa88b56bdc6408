// The creation items of a printer document that a renewal re-sends: kept when
// the document is made (and when a renewal gives new ones), appended again
// when the next numbered file begins with the same options.
#pragma once
#include <vector>

#include "destinations/printer/document/document.h"

// Keeps the values of the re-sent ids found in the items (continuations
// followed); a later value replaces an earlier one.
Status pso_keep_creation_items(Object* doc, Items in);
// The items describing the document, in their order, each only when its kept
// value is set, then 380 = the style object. The texts point into the kept
// strings, which live until the next keep or the document's delete.
std::vector<AttributeItem> pso_creation_items(Object* doc);
// Frees the kept texts.
void pso_free_creation_items(Object* doc);
// Steps of `new` that a renewal which made the page globals anew repeats.
Status psodoc_fresh_globals(Object* doc);
