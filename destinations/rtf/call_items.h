// The items a method was called with, as a span to pass on whole.
#pragma once
#include <cstdint>
#include <span>

#include "host/core/attribute.h"

inline std::span<AttributeItem> rtf_items(int32_t count, AttributeItem* items) {
  return {items, items && count > 0 ? static_cast<size_t>(count) : 0};
}
