// The system's ids by name: `sel::` method selectors, `attr::` attribute ids,
// `tag::` tags of the tagged object streams, all generated from host/core/ids.def,
// and the number -> name table that trace lines and messages use.
//
//   wobmth(obj, nullptr, sel::add, ...);          // never a bare 164
//   AttributeItem it = item_i32(attr::page_size, 4096);
//   selector_name(sel::new_)  -> "new"
//
// A new id is one line in ids.def; a duplicate number within a space fails
// the build (give a second meaning its own YOL_*_ALSO line there).
#pragma once
#include <cstdint>
#include <span>

namespace sel {
#define YOL_SEL(name, number) inline constexpr int32_t name = number;
#define YOL_SEL_ALSO(name, number, first) inline constexpr int32_t name = number;
#include "host/core/ids.def"
}  // namespace sel

namespace attr {
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number) inline constexpr int16_t name = number;
#define YOL_ATTR_ALSO(name, number, first) inline constexpr int16_t name = number;
#define YOL_STYLE(name, number) inline constexpr int16_t name = number;
#include "host/core/ids.def"
}  // namespace attr

namespace tag {
#define YOL_SEL(name, number)
#define YOL_ATTR(name, number)
#define YOL_TAG(name, number) inline constexpr int16_t name = number;
#include "host/core/ids.def"
}  // namespace tag

// One entry of the name table.
struct IdName {
  int32_t number;
  const char* name;
};

// The system's name of a selector, or of an accessor's attribute id when no
// selector has the number (accessors are traced under their attribute id);
// null when neither names it. Messages and traces show other numbers bare.
const char* selector_name(int32_t selector);
// The name of an attribute id alone; null when it has none.
const char* attribute_id_name(int32_t id);
// The tables, sorted by number (for tests and listings).
std::span<const IdName> selector_names();
std::span<const IdName> attribute_names();
