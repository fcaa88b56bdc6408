// A stored graph inside a gridded layout: instead of a page of its own, the
// graph is written as a picture file, given a temporary fileref ("PS#I" and
// four digits, counted per layout run) and placed as an image paragraph in
// the open region. The filerefs are given back when the last layout ends
// (and at the document's delete); the files stay until the document is
// deleted, since the pages that show them may be drawn after the layout.
// There are 10,000 such names: a graph past them is reported once and drawn
// on a page of its own, as outside a layout.
#pragma once
#include "host/classes/methods.h"

// Whether the graph that comes now is written to a picture file.
bool pso_grseg_to_file_wanted(Object* doc);
// Writes the graph (the caller's grseg items) through the generic replay into
// a picture file and places it. A graph that cannot be written has said why:
// its failure is answered, the document is not failed by it.
Status pso_grseg_to_file(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items);
// Gives back every temporary image fileref the document assigned; the count
// starts again from 0.
void pso_release_image_filerefs(Object* doc);
