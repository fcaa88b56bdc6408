/*
 * Keeps one process-wide list of context and code pairs in the order they were raised: raising
 * appends a pair, reading picks out those whose context pointer matches, and clearing empties the
 * list for every context at once.
 */
#include "host/core/conditions.h"

#include <utility>

#include "host/core/tasks.h"

namespace {
std::vector<std::pair<const TaskContext*, int32_t>>& raised() {
  static std::vector<std::pair<const TaskContext*, int32_t>> r;
  return r;
}
}  // namespace

Status xyesxc(int32_t condition) { return xyesxc_on(nullptr, condition); }

Status xyesxc_on(const TaskContext* context, int32_t condition) {
  raised().emplace_back(context ? context : host_current_context(), condition);
  return 0;
}

std::vector<int32_t> host_step_conditions(const TaskContext* context) {
  if (!context) context = host_current_context();
  std::vector<int32_t> out;
  for (const auto& [c, code] : raised())
    if (c == context) out.push_back(code);
  return out;
}

void host_step_conditions_clear() { raised().clear(); }
