/*
 * A fixed array used as a stack of flags: count_ is both the depth and the next free index, and a
 * refused push or pop changes neither count_ nor *opened.
 */
#include "destinations/markup/document/flag_stack.h"

#include <cstddef>

#include "host/core/assert.h"

bool EnvironmentFlagStack::push(bool opened) {
  if (count_ >= kDepth) return false;
  entries_[static_cast<size_t>(count_++)] = opened;
  return true;
}

bool EnvironmentFlagStack::pop(bool* opened) {
  YOL_ASSERT(count_ >= 0 && count_ <= kDepth);
  if (count_ == 0) return false;
  *opened = entries_[static_cast<size_t>(--count_)];
  return true;
}

bool EnvironmentFlagStack::top_opened() const { return count_ > 0 && entries_[static_cast<size_t>(count_ - 1)]; }
