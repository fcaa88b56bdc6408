// Depth spans of a cell's heading entries: where a crossing takes fewer
// heading levels than its dimension, the headings that lead a shorter part
// reach down (column headings: over extra rows; row headings: over extra
// columns) so that every crossing fills the same depth.
//
// The crossing's elements are read from the leading one. A term moves past
// its entries and adds the levels it takes; an operator reads its operand
// (with the parts that follow it) and its slack, its breadth less the levels
// and spans gathered inside it, goes to the entry it began at. Breadths below
// what their operands take give no slack.
#pragma once
#include <cstdint>
#include <span>

#include "destinations/generic/report/heading_entries.h"

// Adds the depth spans to `entries` (report_heading_entries made them from
// the same crossing). An element or entry index that does not fit answers
// st::bad_item after one log line.
Status report_depth_spans(const Crossing& crossing, HeadingDirection direction, bool keep_blank_labels,
                          std::span<HeadingRecord> entries);

// True when the cell's entries already fill the crossing's levels: element
// 1's level count equals both the entries that take a level and the leading
// element's level count.
bool report_entries_fit(const Crossing& crossing, const HeadingEntries& counts);
