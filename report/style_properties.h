// The report model's style properties (CSS names) and the style attributes
// that 34 of them become; the other 39 are known and carry no attribute.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

struct StyleProperty {
  std::string_view name;
  int16_t ordinal;   // the number the model gives the property's value under
  int32_t id;        // 0: not translated
  bool inherited;
};

// The 73 properties, sorted by name ignoring case.
std::span<const StyleProperty> style_properties();
// The property of a name (any case, trailing blanks ignored), or null.
const StyleProperty* find_style_property(std::string_view name);
