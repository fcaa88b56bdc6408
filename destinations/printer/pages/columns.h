// The text columns of the printer's pages: with columns asked for (item
// 2280), the body below a page's titles is cut into that many columns of
// equal width, half the gap base apart; the page flow fills a column, goes on
// in the next one to its right, and after the last begins a new page with
// its titles and its first column again. A column is a region of its own one
// level above the page; the page's titles and footnotes stay on the page.
#pragma once
#include <cstdint>

#include "host/classes/methods.h"

struct PsoLevel;

// The level just pushed onto the page-region stack starts empty: the captions
// its slots held released, nothing placed, no background; `top` (from the
// page's top) is the lowest it reached so far, `height` its height.
PsoLevel& pso_clear_pushed_level(Object* doc, int32_t top, int32_t height);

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
// The document's end: the column levels closed (the page's and a table's),
// the page's cursor below the lowest column.
Status pso_close_columns(Object* doc);

// A table that flows in text columns: a region `columns` to the width of the
// current one, `gap` apart, opened below the current region's cursor. The
// table's rows run down the first column, then the next one to its right;
// after the last, a new page (with its titles) begins and the first column
// opens again below them. False in *opened when there is nothing to open
// (fewer than two columns, or a table's columns already open).
Status pso_open_table_columns(Object* doc, int32_t columns, int32_t gap, bool* opened);
// The current table column is full (its objects drawn and released): the
// next column to the right when the region below has room for it, else the
// first column of the next page.
Status pso_next_table_column(Object* doc);
// The table's columns closed: what is pending placed and drawn, the region
// below going on under the lowest column.
Status pso_close_table_columns(Object* doc);
// Whether the current region is a table's text column.
bool pso_in_table_column(Object* doc);
