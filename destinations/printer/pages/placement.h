// The printer's placement of objects on the current page region. Placement
// runs one object behind: an object waits as the level's pending object until
// the next one arrives (or a flush), because whether it may end a page
// depends on what follows it. A placed object is given its reference line
// (1051), the cursor it went at (2174) and the level's sequence (2234), and
// joins the level's list, which the page flow draws once the page is full.
// An object that does not fit begins the next page, taking along the objects
// before it that keep with it; an object taller than a page is drawn at once
// and continued on the pages after.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/event_method.h"
#include "host/classes/methods.h"

namespace placeflag {
constexpr int32_t leading_alone = 0x100;  // a side caption: its leading goes onto it alone
constexpr int32_t small_gap = 0x200;      // a fixed small gap instead of the leading
constexpr int32_t final_flush = 0x400;    // with no object: clear the last object's keep weight
constexpr int32_t right_edge = 0x800;     // aligned to the region's right edge
constexpr int32_t bottom = 0x1000;        // anchored to the region's bottom (footnotes)
}  // namespace placeflag

namespace placestate {
constexpr int32_t normal = 1;
constexpr int32_t again = 2;
constexpr int32_t caption = 3;
constexpr int32_t continued = 5;
}  // namespace placestate

// Argument bits of implicit_newpage (item 516).
namespace breakarg {
constexpr int32_t guard = 1;      // the page-break guard is set while it runs
constexpr int32_t carry_last = 2; // carry at least the last object when no chain was found
constexpr int32_t carry_none = 4;
}  // namespace breakarg

// Places `object` (or, with none, what is pending) on the current region.
Status pso_place(Object* doc, Object* object, int32_t flags);
// The real item count of the current level; a positive count also counts for
// the levels below it and marks the page as holding content.
void pso_set_real_items(Object* doc, int32_t count);
// The object list of the current level, made on first use; null when no
// memory is left.
struct GenObjects* pso_level_objects(Object* doc);
// The line height the page flow spaces by: the default font's.
int32_t pso_line_height(Object* doc);
// Asks for the next page: through the adapter as a page request, or, for a
// document without one, by starting the page itself.
Status pso_request_page(Object* doc);
// Releases every object of the current level (2234 = 0) and empties its list.
Status pso_release_level(Object* doc);

YOL_METHOD(psodoc_implicit_newpage);
