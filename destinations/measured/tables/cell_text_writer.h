// The measured cell text writer: a cell's text as a sequence of tagset
// events on the document rather than one string. The escaper splits plain
// text at the characters a markup of braces and backslashes cannot carry
// ("cell_write", "special_char", "symbol"); the inline writer walks the
// formatting engine's escapes (byte 0x03) and turns each into events (line
// breaks, protected blanks, images from memory streams, raw symbols, style
// runs). Every step is bounded by the text: an escape cut short by the end
// of the text is written as plain text, and a reference is followed only
// when the document's registry made it.
#pragma once
#include <cstdint>
#include <string_view>

#include "host/classes/classes.h"

// The escaper. mode 2: the whole text as one run; mode 1: a text in braces
// (blanks around it aside) as one run, else as mode 0; mode 0: runs split at
// 0x01, 0x02, 0x04, '\', '{' and '}'. The length written, one less for each
// backslash; -1 when an event failed.
int32_t meas_escape_text(Object* document, std::string_view text, int32_t mode, bool doubled_backslash = false);

// The inline writer: the last status (an escaper failure answers
// 0x80000803).
Status meas_write_cell_text(Object* document, std::string_view text, bool keep_blanks, int32_t mode);
