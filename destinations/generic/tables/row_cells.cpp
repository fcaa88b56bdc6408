// The row's cell list (trow_data.h): grown here for the generic row and the
// rows other modules derive from it.
#include <algorithm>

#include "destinations/generic/include/tables/trow_data.h"
#include "host/core/pools.h"

Status genrow_room_for_cell(Object* row) {
  GenRowData* r = genrow_data(row);
  if (r->cell_count < r->cell_capacity) return 0;
  const int32_t capacity = r->cell_capacity * 2 + 4;
  auto* cells = static_cast<Object**>(pool_alloc(row->pool, capacity * int64_t(sizeof(Object*))));
  if (!cells) return st::out_of_memory;
  std::copy(r->cells, r->cells + r->cell_count, cells);
  pool_free(row->pool, r->cells);
  r->cells = cells;
  r->cell_capacity = capacity;
  return 0;
}
