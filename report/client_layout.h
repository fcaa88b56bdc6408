// Layout resolution: a body's or container's grid layout and children become
// a cell grid in a cell collection, under integer keys:
//   (row, column) from 1    kind 7: the child placed there, a global reference
//   (-3, column)            kind 5: the column's width
//   (-1, column)            kind 5: the column's spacing
//   (-2, row)               kind 5: the row's height
//   (0, row)                kind 5: the row's spacing
// A cell's value item carries the unit in its id, the kind in its type.
#pragma once
#include "report/bi_client.h"
#include "report/include/cell_records.h"
#include "yol/include/layout_records.h"

namespace cellkind {
constexpr uint16_t number = 5;
constexpr uint16_t reference = 7;
}  // namespace cellkind

namespace gridkey {
constexpr int32_t column_width = -3;
constexpr int32_t row_height = -2;
constexpr int32_t column_spacing = -1;
constexpr int32_t row_spacing = 0;
}  // namespace gridkey

// The number that stands for an unspecified size (with no unit).
constexpr double kUnspecifiedSize = 2147483647.0;

struct Grid {
  Object* cells;  // in: one to reuse (emptied), or null for a new one
  int32_t columns;
  int32_t rows;
  LayoutNumber row_spacing;     // the layout's default
  LayoutNumber column_spacing;
  int32_t last_row;     // the largest row and column a child was put in,
  int32_t last_column;  // also when the resolution failed after it
};

// Resolves the layout; the grid's results are written also when it fails.
Status client_resolve_grid(ClientData* d, TaskContext* task, ModelRef layout, ModelRef children, Grid* grid);

// Renders the children of a body or container through the resolved grid;
// *rendered says whether any element was placed.
Status client_render_layout(Object* self, ClientData* d, ModelRef layout, ModelRef children, Object* style,
                            bool* rendered);

// The cell of a key, or null.
CellRecord* client_grid_cell(Object* cells, int32_t a, int32_t b);

Status client_resolve_layout(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*);
