// PRINTER.DOCUMENT's associations (an output object with its captions). In an
// open region of a gridded layout the association is framed by a table of
// one cell in the "layoutContainer" style (no border, 15 units of spacing):
// while the association is open that cell takes what is placed (the object's
// table and captions go into it, laid out for the region), and at its end
// the framing table is placed into the region like any other table.
#pragma once
#include "host/methods.h"

Status psodoc_association_start(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                                AttributeItem* items, Callable*);
Status psodoc_association_end(Object* self, ClassRecord* context, int32_t selector, int32_t count,
                              AttributeItem* items, Callable*);

// Lets go of a framing cell still open (the document's delete).
void pso_association_release(Object* doc);
