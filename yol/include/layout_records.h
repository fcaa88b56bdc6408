// The length values of layout requests (layout_start, region): a number and
// its unit, as the output statement and the report client send them and the
// destinations' layout renderers read them.
#pragma once
#include <cstdint>

struct LayoutNumber {
  double value;
  int32_t unit;  // layout_unit
  int32_t reserved;
  const char* text;  // unused: the number was read, not a text
};
static_assert(sizeof(LayoutNumber) == 24);

namespace layout_unit {
constexpr int32_t none = 0;
constexpr int32_t pt = 1;
constexpr int32_t in = 2;
constexpr int32_t cm = 3;
constexpr int32_t px = 4;
constexpr int32_t percent = 5;
constexpr int32_t mm = 6;
constexpr int32_t spx = 7;  // also a number written without a unit
constexpr int32_t other = 11;
constexpr int32_t weight = 11;  // a share of what is left ("wt")
}  // namespace layout_unit
