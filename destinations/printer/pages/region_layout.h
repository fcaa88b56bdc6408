// The printer's region layouts: a layout without rows or columns takes an
// area of the page of its own, below what stands before it (a new page first
// when the rest of the page is lower than the layout's height), as wide and
// high as the layout asks (the body's width and the rest of the page when it
// does not). Each region is a page region of its own inside that area, at the
// region's position and size (the rest of the area right of and below its
// position when it gives none; never outside the area); what is placed while
// the region is open flows in it as on a page, and is drawn when the next
// region opens or the layout ends. Until its first region the whole area is
// the region. What follows the layout goes below its area.
#pragma once
#include "host/classes/methods.h"

// Whether the layout just opened is a region layout (the generic level has no
// layout table and no gridded region around it holds what is placed).
bool pso_is_region_layout(Object* doc);
// After the layout opened: its area and first region pushed onto the page
// region stack. A layout resumed after a page opens its area on the new page
// and the region that was open in it.
Status pso_region_layout_start(Object* doc);
// Whether the innermost open layout is a region layout.
bool pso_in_region_layout(Object* doc);
// Before the generic region: the open region drawn and its objects let go.
Status pso_region_layout_leave(Object* doc);
// After the generic region: the region pushed at the place it was given.
Status pso_region_layout_enter(Object* doc);
// The layout's end: its region drawn, the region and the area popped, the
// page going on below the area. With `suspend` the area opens again when the
// layout is resumed.
Status pso_region_layout_end(Object* doc, bool suspend);

// The open layouts' region cells (layout_events.h keeps them per depth).
// The region cell that takes what is placed now, or null (no layout table open).
Object* pso_open_region(Object* doc);
// The layout depth of that region cell; 0 when there is none.
int32_t pso_open_region_depth(Object* doc);
// Whether a table that starts now stands directly in the open region (its
// outer table is the region's layout table): it is then laid out and placed
// as a table of its own, into the region.
bool pso_table_in_region(Object* doc);
