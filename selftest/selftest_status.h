// Statuses the self-test answers of its own.
#pragma once
#include "host/core/status.h"

namespace testst {
constexpr Status no_context = st::make(0x8000801Fu);         // no object-system context
constexpr Status no_string_manager = st::make(0x8000802Au);  // the task has no string manager
}  // namespace testst
