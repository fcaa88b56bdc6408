// How a LaTeX document's environments hand styles to the tagset: a style
// slot's value as LaTeX text (font family and size commands, weight and
// shape commands, lengths with LaTeX units, colours as "r,g,b").
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/core/attribute.h"

// The class table of 47 texts (the units by unit code, the weight, shape,
// family and size commands, the three-state words); empty outside 0 to 46.
std::string_view latex_table_text(int32_t number);

// The LaTeX text of style slot `slot` holding `value`, or none for a slot
// whose value the text-output environment keeps as it resolves it. An unset
// value gives the empty text; so do a value the table has no entry for and
// a font size outside the six size commands.
std::optional<std::string> latex_slot_text(int32_t slot, const AttributeItem& value);
