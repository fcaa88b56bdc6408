// Building and emptying the heading trees of a report table's view, shared
// by the report view and the report-model table view: the heading levels of
// a dimension, the root with one node per crossing, and the clearing of a
// page's headings.
#pragma once
#include <cstdint>
#include <functional>

#include "destinations/generic/report/heading_entries.h"
#include "host/classes/classes.h"
#include "host/services/report_crossing_gen.h"

// The heading levels of a dimension: the most any of its crossings takes.
Status report_dimension_levels(const CrossingList& list, HeadingDirection direction, bool keep_blank_labels,
                               const LabelText& label_text, int16_t* out);

// The most terms any crossing of the list has.
int32_t report_most_terms(const CrossingList& list);

// The root and one node per crossing (`nodes` has list.count entries); a
// crossing flagged in `flags` (may be null) shares the node of the crossing
// before it. The records (root first) come from the view's pool, with
// make_room once when it has none.
Status report_build_tree(Object* view, const CrossingList& list, const uint8_t* flags, Object** root, Object** nodes,
                         HeadingRecord** records);

// Empties a tree down to the per-crossing nodes.
void report_empty_tree(Object* root);

// The column headings of a page, level by level below the per-crossing
// nodes. At each new level a new heading row starts (`open_row`, after
// `row_end` of the row before) while fewer than `rows` rows were started; past
// them the headings stay in the last row, so that a row is never ended twice
// and no heading is written outside a row. When `row_open`, the row of the box
// cell is the first heading row. A level of fillers (group nodes) is a row too:
// the headings above reach down over it. A blank label (a placeholder) is
// taken out of its level and its children take its place there; it writes a
// cell of its own only when it reaches down over rows (depth span 1 or more),
// else `passed_over` (may be empty) is told. `cell` writes one heading; the
// last row is ended here.
struct ColumnHeadingWalk {
  Object* document;
  int32_t rows;
  std::function<Status()> open_row;  // opens the heading section if needed and starts a row
  std::function<Status(Object* node, const HeadingRecord& record)> cell;
  std::function<Status(Object* node, const HeadingRecord& record)> passed_over;
};
Status report_column_headings(const ColumnHeadingWalk& walk, Object* root, bool row_open);
