// A printer cell's background picture: the picture its style gives, copied
// and stretched to the box inside the cell's rules, drawn before the cell's
// rules and text. The style's own picture is left as it is: the copy lives
// only while it is drawn.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/page_globals.h"
#include "host/classes/methods.h"

struct CellArea {
  int32_t x, top, width, height;  // region units
};

// Draws the picture of `style` (none: nothing) over `area`.
Status pso_cell_background_image(PageGlobals* g, AttributeItem* style, const CellArea& area);
