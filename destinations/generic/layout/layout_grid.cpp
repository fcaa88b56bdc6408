// Column shares and region placement of a layout grid (layout_level.h).
#include <algorithm>

#include "destinations/generic/include/layout/layout_level.h"
#include "host/core/messages.h"

namespace {
constexpr int32_t kMessages = 580;
constexpr int32_t kBeforePrevious = 583;
constexpr int32_t kPastGrid = 584;
constexpr int32_t kLastRow = 0x7FFFFFFF - 4 * kLayoutMaxCells;

// The first column from `from` on that no region above takes in `row`; -1
// when every one up to the end is taken.
int32_t free_column(const LayoutLevel* l, int32_t row, int32_t from) {
  for (int32_t k = from; k < l->columns; ++k)
    if (l->occupancy[k] <= row) return k;
  return -1;
}
}  // namespace

void layout_share_widths(int32_t* widths, int32_t count, int32_t available) {
  int64_t fixed = 0, weights = 0;
  int32_t zeros = 0, heaviest = 0;
  for (int32_t k = 0; k < count; ++k) {
    if (widths[k] > 0) fixed += widths[k];
    else if (widths[k] == 0) ++zeros;
    else weights += widths[k], heaviest = std::min(heaviest, widths[k]);
  }
  const int64_t sum = weights + int64_t{zeros} * std::min(heaviest, -1);
  if (available >= 0 && sum != 0) {
    const double each = static_cast<double>(available - fixed) / static_cast<double>(sum);
    for (int32_t k = 0; k < count; ++k)
      if (widths[k] < 0) widths[k] = static_cast<int32_t>(each * widths[k]);
  }
  for (int32_t k = 0; k < count; ++k) widths[k] = std::max(widths[k], 0);
}

void layout_place_region(LayoutLevel* l, RegionAsk* a) {
  // Bounded so that no sum of a row and a span overflows.
  a->row_span = std::clamp(a->row_span, 1, kLayoutMaxCells);
  a->column_span = std::clamp(a->column_span, 1, kLayoutMaxCells);
  a->row = std::clamp(a->row, 0, kLastRow);
  if (a->row < l->current_row || (a->row == l->current_row && a->column < l->current_column)) {
    xpmlog(kMessages, kBeforePrevious, {});
    a->row = l->current_row;
    a->column = l->current_column;
  }
  a->column = std::max(0, a->column);
  if (l->columns > 0) {
    if (a->column + a->column_span > l->columns && a->column > 0 && !a->column_given) {
      ++a->row;
      a->column = 0;
    }
    if (a->column + a->column_span > l->columns) {
      if (a->column_span >= 2) xpmlog(kMessages, kPastGrid, {"COLUMN_SPAN", "REGION"});
      else if (a->column_given) xpmlog(kMessages, kPastGrid, {"COLUMN", "REGION"});
      if (a->column >= l->columns) a->column = 0;
      a->column_span = std::max(1, l->columns - a->column);
    }
    // Columns a region above still takes are skipped; past the last one the
    // region goes on in the next row (a region spans at most the rows it
    // asked for, so a free row comes within that many tries).
    for (int32_t tries = 0; tries <= kLayoutMaxCells; ++tries) {
      const int32_t k = free_column(l, a->row, a->column);
      if (k >= 0) {
        a->column = k;
        break;
      }
      ++a->row;
      a->column = 0;
    }
    // A span that reaches an occupied column ends before it.
    int32_t reach = 1;
    while (reach < a->column_span && a->column + reach < l->columns && l->occupancy[a->column + reach] <= a->row)
      ++reach;
    a->column_span = std::min(reach, l->columns - a->column);
  }
  if (l->rows > 0 && a->row + a->row_span > l->rows) {
    if (a->row_span >= 2) xpmlog(kMessages, kPastGrid, {"ROW_SPAN", "REGION"});
    else if (a->row_given) xpmlog(kMessages, kPastGrid, {"ROW", "REGION"});
    else xpmlog(kMessages, kPastGrid, {"ROWS", "LAYOUT"});
    a->row_span = std::max(1, l->rows - a->row);
  }
  for (int32_t k = a->column; k < a->column + a->column_span && k < l->columns; ++k)
    l->occupancy[k] = a->row + a->row_span;
  l->current_row = a->row;
  l->current_column = a->column + a->column_span;
  if (l->current_column >= l->columns) {
    l->current_column = 0;
    ++l->current_row;
  }
}
