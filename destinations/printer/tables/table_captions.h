// The captions that go with a table on the page. A table's title and side
// captions (and the page's by-line) stand above it where it begins, and
// again at the top of every page the table goes on to; its bottom caption
// stands at the bottom of each of its pages, and after its end unless the
// caption says it is for pages the table goes on from (a "continued" note).
// When the table ends its captions leave their slots: they are the table's,
// not the pages' that follow it.
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

// A caption's keep flag for a note that stands only on pages a table goes on from.
namespace captionkeep {
constexpr int32_t continued_only = 2;
}

// Places, above a table about to be placed, the captions of the current page
// level that were not placed on this page yet.
Status pso_captions_before_table(Object* doc);
// After the table was placed: its bottom caption, then every caption of the
// table let go.
Status pso_captions_after_table(Object* doc);
