/*
 * Keeps the row and column heading trees of a table view in a HeadingViewState that the caller
 * passes in. heading_view_setup takes the scratch records, the node array and the trees from the
 * view's pool; heading_view_update then turns a cell's crossings into entries and merges them, and
 * heading_view_end_page empties the trees for the next page. Set-up has to succeed before a cell
 * is merged, because the merge looks up its start nodes in the arrays made there. The list of
 * duplicated styles grows apart from the trees, and heading_view_release gives back both.
 */
#include "destinations/generic/report/heading_view.h"

#include <algorithm>
#include <cstring>

#include "destinations/generic/report/heading_build.h"
#include "destinations/generic/report/heading_record.h"
#include "destinations/generic/report/heading_tree.h"
#include "host/core/assert.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/services/report_records.h"

namespace {
Status dimension_tree(Object* view, const CrossingList& list, HeadingDirection direction, bool keep,
                      const HeadingDimensions& dims, const uint8_t* flags, int16_t* levels, Object** root,
                      Object** nodes, HeadingRecord** records) {
  if (Status s = report_dimension_levels(list, direction, keep, dims.labels, levels)) return s;
  return report_build_tree(view, list, flags, root, nodes, records);
}

// The entries go into h.scratch, which the next call writes over, so one dimension must be merged
// completely before the other starts.
Status update_tree(Object* view, HeadingViewState& h, const HeadingDimensions& dims, const HeadingCell& cell,
                   const Crossing& crossing, Object* node, HeadingDirection direction, int32_t index) {
  HeadingEntries counts;
  std::span<HeadingRecord> scratch(h.scratch, static_cast<size_t>(h.scratch_count));
  if (Status s = report_heading_entries(crossing, direction, index, cell.levels, dims.labels, scratch, &counts))
    return s;
  return report_heading_update(
      {node, &crossing, direction, scratch, counts, cell.pool, cell.keep_blank_labels, view}, nullptr);
}
}  // namespace

std::string_view report_style_name(const StyleRecord* style) {
  if (!style) return {};
  // A negative length gives an empty name and one above kStyleNameLength is cut to it. The result
  // points into the record and must not outlive it.
  return {style->name, static_cast<size_t>(std::clamp<int16_t>(style->name_length, 0, kStyleNameLength))};
}

// *status is written on failure alone, so callers start it at 0 and test the returned block.
void* heading_view_alloc(Object* view, int64_t size, Status* status) {
  void* block = pool_alloc(view->pool, size);
  if (!block && !failed(send(view, sel::make_room))) block = pool_alloc(view->pool, size);
  if (!block) *status = st::out_of_memory;
  return block;
}

// When a step fails, the blocks already stored in h stay there for heading_view_release to give
// back.
Status heading_view_setup(Object* view, HeadingViewState& h, int32_t scratch_count, const HeadingDimensions& dims) {
  YOL_ASSERT(dims.columns);
  Status s = 0;
  h.scratch_count = scratch_count;
  h.scratch = static_cast<HeadingRecord*>(heading_view_alloc(view, h.scratch_count * int64_t{sizeof(HeadingRecord)}, &s));
  if (!h.scratch) return s;
  const int32_t rows = dims.rows ? dims.rows->count : 0;
  // One block serves both dimensions, columns first: with 5 columns and 3 rows it holds 8
  // pointers, column_nodes covering 0 to 4 and row_nodes starting at 5.
  const int64_t crossings = int64_t{rows} + dims.columns->count;
  auto** nodes = static_cast<Object**>(heading_view_alloc(view, crossings * int64_t{sizeof(Object*)}, &s));
  if (!nodes) return s;
  h.column_nodes = nodes;
  h.row_nodes = nodes + dims.columns->count;
  if (dims.rows && (s = dimension_tree(view, *dims.rows, HeadingDirection::row, dims.keep_row_labels, dims,
                                       dims.row_flags, &h.row_heading_columns, &h.row_root, h.row_nodes,
                                       &h.row_records)))
    return s;
  return dimension_tree(view, *dims.columns, HeadingDirection::column, dims.keep_column_labels, dims,
                        dims.column_flags, &h.column_heading_rows, &h.column_root, h.column_nodes,
                        &h.column_records);
}

Status heading_view_update(Object* view, HeadingViewState& h, const HeadingDimensions& dims, const HeadingCell& cell) {
  // Both indexes are checked before they reach the crossings and node arrays. The column is
  // checked first, so a bad one leaves the row tree untouched.
  if (cell.column < 0 || cell.column >= dims.columns->count) return report_out_of_range("a cell's column crossing");
  if (dims.rows) {
    if (cell.row < 0 || cell.row >= dims.rows->count) return report_out_of_range("a cell's row crossing");
    if (Status s = update_tree(view, h, dims, cell, *dims.rows->crossings[cell.row], h.row_nodes[cell.row],
                               HeadingDirection::row, cell.row))
      return s;
  }
  return update_tree(view, h, dims, cell, *dims.columns->crossings[cell.column], h.column_nodes[cell.column],
                     HeadingDirection::column, -1);
}

void heading_view_end_page(HeadingViewState& h) {
  report_empty_tree(h.row_root);
  report_empty_tree(h.column_root);
}

Status heading_view_open_heading(HeadingViewState& h, Object* document) {
  if (h.heading_open) return 0;
  // Set before the send, so a head_start that fails is not sent again while the flag stands.
  h.heading_open = 1;
  return send(document, sel::head_start);
}

Status heading_view_keep_duplicate(Object* view, HeadingViewState& h, Object* style) {
  YOL_ASSERT(style && h.duplicate_count <= h.duplicate_capacity);
  if (h.duplicate_count == h.duplicate_capacity) {
    Status s = 0;
    // Capacity goes 0, 8, 16, 32 and so on. If the larger block cannot be had, the old list stands
    // and the style is not on it.
    const int32_t capacity = std::max(8, h.duplicate_capacity * 2);
    auto* grown = static_cast<Object**>(heading_view_alloc(view, int64_t{capacity} * int64_t{sizeof(Object*)}, &s));
    if (!grown) return s;
    // The first growth has no old array to copy from, hence the test on the count.
    if (h.duplicate_count > 0) std::memcpy(grown, h.duplicates, sizeof(Object*) * static_cast<size_t>(h.duplicate_count));
    if (h.duplicates) pool_free(view->pool, h.duplicates);
    h.duplicates = grown;
    h.duplicate_capacity = capacity;
  }
  h.duplicates[h.duplicate_count++] = style;
  return 0;
}

void heading_view_drop_duplicates(HeadingViewState& h) {
  for (int32_t i = 0; i < h.duplicate_count; ++i) host_delete(h.duplicates[i]);
  // The array and its capacity stay for the next page's duplicates.
  h.duplicate_count = 0;
}

Status heading_view_caption(Object* document, int32_t count, AttributeItem* items) {
  if (count < 4 || !items) return st::bad_item;
  // The record pointer is read before items[2] is replaced by the style's name. With the minimum
  // of 4 items, items[3] is the spare that takes the override.
  const auto* style = static_cast<const StyleRecord*>(items[2].v.ptr);
  items[0].id = attr::caption_position;
  items[1].id = attr::cell_text;
  items[2] = item_text(attr::style, report_style_name(style));
  items[count - 1] = item_obj(attr::override_style, style ? style->style : nullptr);
  return send(document, sel::format_caption, std::span<AttributeItem>(items, static_cast<size_t>(count)));
}

void heading_view_release(Object* view, HeadingViewState& h) {
  // The duplicates go first, while the array that lists them still exists.
  heading_view_drop_duplicates(h);
  host_delete(h.row_root);
  host_delete(h.column_root);
  h.row_root = h.column_root = nullptr;
  // row_nodes is missing here because it points into the column_nodes block; freeing it too would
  // hand the pool an address inside a block.
  for (void* block : {static_cast<void*>(h.duplicates), static_cast<void*>(h.scratch),
                      static_cast<void*>(h.column_nodes), static_cast<void*>(h.row_records),
                      static_cast<void*>(h.column_records)})
    if (block) pool_free(view->pool, block);
  h.duplicates = nullptr;
  h.duplicate_capacity = 0;
  h.scratch = h.row_records = h.column_records = nullptr;
  h.column_nodes = h.row_nodes = nullptr;
}
