// What a table cell does to its text when the cell ends: a leading style
// reference names the style of the whole text, blanks around the text go
// (unless the style keeps text as it is), and the style's prefix and suffix
// texts are put around it, after the reference.
#pragma once
#include <cstdint>
#include <string_view>

#include "destinations/generic/include/gendoc/gen_string.h"
#include "host/core/attribute.h"

// The live environment record that a reference at the very start of the text
// names: byte 3, "S:" and all 16 digits must be there and the handle must
// find a record; null otherwise.
AttributeItem* cell_leading_style(const GenString& s);
// The length of the leading reference (0 when there is none).
int32_t cell_reference_length(const GenString& s);
// Removes trailing, then leading blanks, keeping a leading reference in front.
void cell_trim(GenString* s);
// Puts `prefix` after the leading reference and `suffix` at the end; the
// status of growing the text.
Status cell_wrap(Pool* pool, GenString* s, std::string_view prefix, std::string_view suffix);
