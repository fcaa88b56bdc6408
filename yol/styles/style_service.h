// Style attribute values for modules that build styles from outside texts
// (style-sheet properties mapped to attribute ids), and the attribute aliases
// the template compiler applies to the ids it reads.
#pragma once
#include <cstdint>

#include "host/classes/classes.h"
#include "yol/include/style_element.h"

// Turns the text of one style attribute into a typed value, as a style's own
// parser does: the caller sets the record's attribute id. 0 when the text was
// understood, 1 when not. Texts the value keeps go into the given string
// manager (null: the calling task's). Colour names are looked up with "_" in
// place of blanks, written into the caller's text, which keeps them when the
// colour is found and gets a blank for every "_" when not. Attribute 2928 has
// no text form here.
int32_t yolpart(Object* manager, StyleAttribute* attribute, char* text, int32_t length);

// The attribute id a style stores for an alias id (671 and 672), else the id.
int32_t styalias(int32_t id);

// Keeps aside what a style element holds, in the caller's pool, so that
// attributes set on it afterwards can be taken back (yolsrsp). bad_item for an
// object that is no style element; out_of_memory leaves nothing kept.
Status yolssnp(Object* element, Pool* pool, StyleSnapshot** snapshot);
// Puts the element back as the snapshot found it when `restore` is non-zero
// (nothing when the element has gone since), then frees the snapshot.
void yolsrsp(StyleSnapshot* snapshot, int32_t restore);
