// The text columns of the printer's pages: with columns asked for (item
// 2280), the body below a page's titles is cut into that many columns of
// equal width, half the gap base apart; the page flow fills a column, goes on
// in the next one to its right, and after the last begins a new page with
// its titles and its first column again. A column is a region of its own one
// level above the page; the page's titles and footnotes stay on the page.
#pragma once
#include <cstdint>

#include "host/methods.h"

// The gap base of the columns: one inch; the columns stand half of it apart.
int32_t pso_column_gap_base(Object* doc);
// After a page's titles: its first column opened when columns are asked for
// and none are in effect.
Status pso_open_columns(Object* doc);
// The current column is full (its objects drawn and released): the next
// column, or a new page and its first column. *left says the columns were
// left for the page level.
Status pso_next_column(Object* doc, bool* left);
// The document's start: a column setting that differs from the one in effect
// on a begun page takes effect on a new page (what is pending is drawn first,
// the columns in effect are left).
Status pso_column_change(Object* doc);
// The document's end: the column level closed, the page's cursor below the
// lowest column.
Status pso_close_columns(Object* doc);
