// Small accessors of the page globals.
#include "destinations/generic/include/gendoc/page_globals.h"

#include <cmath>
#include <cstring>

#include "destinations/generic/include/gendoc/env_record.h"
#include "destinations/generic/include/gendoc/length_value.h"

Object* pg_string_manager(const PageGlobals* g) { return g ? g->string_manager.object : nullptr; }

// Example at 300 units per inch: 10 pt is 10 * 300 / 72.27 = 41.5, cut to 41. A unit without a
// case below counts as 1/150 inch, so 10 of them give 20.
int32_t pg_device_units(const PageGlobals* g, double value, int32_t unit, bool horizontal) {
  const double r = g ? (horizontal ? g->res_x : g->res_y) : 150;
  double per = r / 150;  // unitless and "spx"
  switch (unit) {
    case lunit::in: per = r; break;
    case lunit::cm: per = r / 2.54; break;
    case lunit::mm: per = r / 25.4; break;
    case lunit::pt: per = r / 72.27; break;
    case lunit::pc: per = 12 * r / 72.27; break;
    default: break;
  }
  const double v = value * per;
  // Converting a double outside the int32_t range is undefined, so the ends are clamped; NaN takes
  // the upper end.
  if (std::isnan(v) || v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int32_t>(v);
}

// A slot that holds a pointer to a size record is converted by its unit; any other slot, a null
// pointer included, is read as a number already in device units.
int32_t pg_slot_units(const PageGlobals* g, const AttributeItem& slot, bool horizontal) {
  if ((slot.type == ty::pointer || slot.type == ty::v64) && slot.v.ptr) {
    SizeRecord size;
    std::memcpy(&size, slot.v.ptr, sizeof size);
    return pg_device_units(g, size.value, size.unit, horizontal);
  }
  return gen_slot_int(slot);
}
