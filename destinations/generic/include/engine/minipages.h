// The minipage stack of the page globals: nested page regions (the page is
// level 0; a table cell, a layout region or a caption area is pushed on top),
// each with its drawn extent, its live objects and its attached objects.
#pragma once
#include <cstdint>

#include "destinations/generic/include/gendoc/page_globals.h"

namespace mpflag {
constexpr int32_t keep_record = 0x1;   // push: no reset of the level's record
constexpr int32_t no_inherit = 0x8;    // push: do not inherit the parent's inherited word
constexpr int32_t same_level = 0x10;   // push and pop: the current level, in place
constexpr int32_t open = 0x40;
constexpr int32_t keep_extent = 0x2000;
constexpr int32_t release = 0x8000;    // pop: release the attached objects
}  // namespace mpflag

constexpr int32_t kMinipageSame = -1;    // geometry: leave as it is
constexpr int32_t kMinipageParent = -2;  // geometry: from the parent
constexpr int32_t kMinipageCapacity = 50;

// Pushes a minipage: x, y relative to the parent, width and height, each -1 or
// -2 as above; the record (an environment record) gives the environment
// values. 0x8012213F (message 574) above level 10; otherwise the status of
// flushing the document.
Status push_minipage(PageGlobals* g, Object* owner, int32_t flags, int32_t x, int32_t y, int32_t width,
                     int32_t height, AttributeItem* record);
// Pops the current minipage, widening its parent's drawn extent. A pop at
// level 0 or by another owner writes the diagnostic and answers 0x8012213F,
// the stack unchanged.
Status pop_minipage(PageGlobals* g, Object* owner, int32_t flags);
// Puts an image (its text, an "I:" reference) into the page flow as a
// paragraph; flags 0x1 a new page before, 0x2 after.
Status put_image(PageGlobals* g, const GenString* image_text, int32_t flags);
// Frees what the line engine keeps in the page globals (the default font,
// minipage registries, cached texts, the image library); their tear-down calls it.
void engine_release(PageGlobals* g);
