// PRINTER.DOCUMENT's layouts. The generic document builds a gridded layout
// as a layout table whose cells are the regions; the printer makes the open
// region's cell the container of what is placed while the region is open
// (tables, paragraphs, captions go into the cell, not onto the page), and the
// layout table, placed on the page when the layout ends, draws each region's
// objects inside its cell. A layout starts on a fresh line below what came
// before it; a page request inside a layout whose open region is still empty
// keeps to that region.
#pragma once
#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

YOL_METHOD(psodoc_layout_start);
YOL_METHOD(psodoc_region);
YOL_METHOD(psodoc_layout_end);

// The end of a procedure's run inside a layout: the page is flushed, but the
// run's environments stay until the layout is drawn (what the regions hold
// is drawn with them).
YOL_METHOD(psodoc_end_run);

// Lets go of the region cells the document still holds (its delete).
void pso_layout_release(Object* doc);
