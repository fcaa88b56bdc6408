// The routines the report view and the report-model table view share over
// their HeadingViewState: the heading trees made at set-up, a cell's headings
// merged into them, the page's end, the duplicated styles, the caption event
// and the release at delete.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "destinations/generic/include/report/heading_view_state.h"
#include "destinations/generic/report/heading_entries.h"
#include "host/core/attribute.h"
#include "host/classes/classes.h"
#include "host/services/report_crossing_gen.h"

struct Pool;
struct StyleRecord;

// The style record's name as a counted text.
std::string_view report_style_name(const StyleRecord* style);

// Where a view's headings come from: the row dimension's crossings (null
// without one), the column dimension's, the crossings that share the node of
// the one before, and whether blank labels keep a heading level.
struct HeadingDimensions {
  const CrossingList* rows;
  const CrossingList* columns;
  const uint8_t* row_flags;
  const uint8_t* column_flags;
  bool keep_row_labels;
  bool keep_column_labels;
  LabelText labels;
};

// A block of the view's pool; when the pool has none, make_room once and
// retry; st::out_of_memory when the retry fails too.
void* heading_view_alloc(Object* view, int64_t size, Status* status);

// The scratch entries of one cell (`scratch_count` of them), the per-crossing
// nodes, each dimension's heading levels and its tree.
Status heading_view_setup(Object* view, HeadingViewState& h, int32_t scratch_count, const HeadingDimensions& dims);

// One cell's headings (the cell at `row` and `column` of the dimensions, with
// its class levels' numbers) merged into the row tree, when there is one, and
// the column tree; new records and nodes come from `pool`.
struct HeadingCell {
  int32_t row;
  int32_t column;
  std::span<const int64_t> levels;
  Pool* pool;
  bool keep_blank_labels;
};
Status heading_view_update(Object* view, HeadingViewState& h, const HeadingDimensions& dims, const HeadingCell& cell);

// The page is written: both trees go back to their per-crossing nodes.
void heading_view_end_page(HeadingViewState& h);

// Opens the page's heading section once (head_start to the document).
Status heading_view_open_heading(HeadingViewState& h, Object* document);

// Keeps a style duplicated for the page; heading_view_drop_duplicates deletes
// them when the page ends (a duplicate lives in the page pool, and deleting it
// takes back the links it made to other styles before that memory goes).
Status heading_view_keep_duplicate(Object* view, HeadingViewState& h, Object* style);
void heading_view_drop_duplicates(HeadingViewState& h);

// The format_caption event of either view. Items: a one-byte position, the
// text, the style record, attributes, a spare; passed to the document with
// the position and the text named, the record's name as the style and its
// object as the override.
Status heading_view_caption(Object* document, int32_t count, AttributeItem* items);

// At delete: the duplicates dropped, both trees deleted, the scratch entries,
// nodes and records given back to the view's pool.
void heading_view_release(Object* view, HeadingViewState& h);
