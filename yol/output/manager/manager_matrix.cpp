// The manager's `add_matrix` request: a matrix of one slice made, filled,
// sent and deleted. The matrix makes its own pool, so that its slices, keys
// and table go with it once the output has ended.
#include "yol/output/manager/manager_matrix.h"

#include <vector>

#include "host/classes/methods.h"
#include "yol/core/tracing.h"
#include "yol/output/manager/manager_data.h"

namespace {
bool slice_id(int16_t id) {
  return id == attr::shape || id == attr::cell_function || id == attr::cell_argument ||
         (id >= attr::matrix_values && id <= attr::matrix_decimals) ||
         (id >= attr::column_keys && id <= attr::row_key_format);
}
}  // namespace

Status matrix_request(int32_t count, AttributeItem* items) {
  if (count < 1) return st::bad_item;
  std::vector<AttributeItem> slice, table = {items[0]};
  for (int32_t i = 1; i < count; ++i) (slice_id(items[i].id) ? slice : table).push_back(items[i]);
  Object* matrix = nullptr;
  Status s = host_new_inst("yol", "matrix", &matrix, nullptr);
  if (failed(s)) return s;
  s = send(matrix, sel::add_slice, std::span<AttributeItem>(slice));
  if (!failed(s)) s = send(matrix, sel::add_matrix, std::span<AttributeItem>(table));
  Status deleted = host_delete(matrix);
  return failed(s) ? s : deleted;
}

Status manager_add_matrix(Object* self, ClassRecord* context, int32_t selector, int32_t count, AttributeItem* items,
                          Callable*) {
  TraceGuard trace(self, context, selector);
  Status s = 0;
  if (manager_forwarded(manager_data(self), selector, count, items, &s)) return s;
  return matrix_request(count, items);
}
