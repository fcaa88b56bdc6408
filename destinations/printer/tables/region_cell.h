// A layout region's cell as the container of what is placed in the region:
// while a region of a gridded layout is open, the placement hands each object
// (a table, a paragraph, a caption) to the region's cell instead of the page.
// The cell keeps them in order, measures as their stack (a line between two
// of them) and draws them inside its box when the layout table is drawn: for
// the time of the drawing the box is the current region, so each object is
// laid out and drawn as it would be on a page as wide as the region.
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

struct LineBox;

// The width of a layout region's cell: the grid's widths of the columns it
// spans; a column the layout gives no width takes an equal share of the
// layout's width (`available` when the layout has none), gutters between.
int32_t pso_region_width(Object* cell, int32_t available);
// Makes the cell a region container (it holds what is placed in it from now on).
void pso_region_mark(Object* cell);
// Whether the cell is a region container.
bool pso_is_region(Object* cell);
// The cell takes the object and the reference it was handed over with. On
// a failure the object is released.
Status pso_region_hold(Object* cell, Object* object);
// The objects the cell holds.
int32_t pso_region_count(Object* cell);
// The stack of the held objects: its height and its widest object.
Status pso_region_measure(Object* cell, int32_t* width, int32_t* height);
// Draws the held objects (the document's current render pass) in the box at
// (x, top), width wide, height high, in the current region's units.
Status pso_region_draw(Object* cell, int32_t x, int32_t top, int32_t width, int32_t height);
// Hands the held objects over to `out` with their references, in order; the
// cell holds none afterwards.
Status pso_region_take(Object* cell, struct GenObjects* out);
// Lets go of every held object (the cell's delete).
void pso_region_release(Object* cell);
