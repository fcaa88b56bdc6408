// Host step conditions: a failure a method reports on the running step
// without ending it (1012 a failure, 1016 out of memory). The host records them
// on the step's context, where the front end and tests read them.
#pragma once
#include <cstdint>
#include <vector>

#include "host/core/status.h"

struct TaskContext;

namespace stepcond {
constexpr int32_t failure = 1012;
constexpr int32_t out_of_memory = 1016;
}  // namespace stepcond

// Raises a condition on the current task's context.
Status xyesxc(int32_t condition);
// Raises a condition on a given step's context (null: the current one).
Status xyesxc_on(const TaskContext* context, int32_t condition);
// The conditions raised on a context (null: the current one), oldest first.
std::vector<int32_t> host_step_conditions(const TaskContext* context = nullptr);
// Forgets the conditions of every context (between steps and tests).
void host_step_conditions_clear();
