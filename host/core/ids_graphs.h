// The ids of host/core/ids_graphs.def by name, in the namespaces of host/core/ids.h:
// `sel::`, `attr::` and `tag::`.
#pragma once
#include <cstdint>

#include "host/core/ids.h"

namespace sel {
#define YOL_SEL(name, number) inline constexpr int32_t name = number;
#define YOL_SEL_ALSO(name, number, first) inline constexpr int32_t name = number;
#include "host/core/ids_graphs.def"
}  // namespace sel

namespace attr {
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) inline constexpr int16_t name = number;
#define YOL_ATTR_ALSO(name, number, first) inline constexpr int16_t name = number;
#define YOL_STYLE(name, number) inline constexpr int16_t name = number;
#include "host/core/ids_graphs.def"
}  // namespace attr

namespace tag {
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) inline constexpr int16_t name = number;
#include "host/core/ids_graphs.def"
}  // namespace tag
