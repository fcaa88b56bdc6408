// The extended page: the last resort of the page flow. When an object fits on
// no page (the page's titles leave no room for it, or a region has nowhere to
// go on), the page goes on on another sheet under the same page number,
// labelled as its extension by the "ExtendedPage" caption, and the object is
// placed there whatever its height. An object that is still taller than its
// sheet is drawn past the sheet's edge only after a warning that names the
// output.
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

// Draws and releases the current page and begins its extension (once a page:
// a second call before the next object is placed returns at once).
Status pso_extended_page(Object* doc);
// A full region that has no next region (one that is neither the page nor a
// text column): reported once with message 740 naming the output, then the
// levels below it are drawn and the sheet ended, so that the region goes on
// at its top on the next sheet, an extension of its page (the page start
// then begins the region there and labels it).
Status pso_region_overflow(Object* doc);
// The current page drawn and released, and the next begun where the page
// goes on (the next sheet, or the next column) without a new page number or
// titles (page_start.cpp).
Status pso_continue_page(Object* doc);
// The label of a page's extension at the top of the current level: the page
// number in the "ExtendedPage" style; the level's objects begin below it.
Status pso_extended_label(Object* doc);
