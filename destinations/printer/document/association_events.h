// PRINTER.DOCUMENT's associations (an output object with its captions). In an
// open region of a gridded layout the association is framed by a table of
// one cell in the "layoutContainer" style (no border, 15 units of spacing):
// while the association is open that cell takes what is placed (the object's
// table and captions go into it, laid out for the region), and at its end
// the framing table is placed into the region like any other table.
#pragma once
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

YOL_METHOD(psodoc_association_start);
YOL_METHOD(psodoc_association_end);

// Lets go of a framing cell still open (the document's delete).
void pso_association_release(Object* doc);
