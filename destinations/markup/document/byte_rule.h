// What bytes a markup file can hold, by its tagset's output type. The tagset's
// MAP turns the characters its format reserves into the format's own forms;
// what no map can name is a byte the format cannot hold at all: XML (WML and
// HTML with it) holds no control byte but tab, line feed and carriage return,
// nor U+FFFE and U+FFFF, and LaTeX (pdflatex) none of these, no DEL and no C1
// control character; and neither holds a byte that is not part of a
// well-formed UTF-8 character.
// Such a byte is written as the replacement the format can hold (U+FFFD as
// the character reference "&#xFFFD;" for XML, which every output encoding
// holds; "?" for LaTeX). Other formats (CSV, RTF, troff ...) are written as given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class ByteRule : int32_t { keep = 0, xml, latex };

ByteRule byte_rule_of(std::string_view output_type);

// The length of the run at the start of `text` that the rule lets stand.
size_t bytes_held(ByteRule rule, std::string_view text);

// `text` with every character the rule cannot hold written as one
// replacement, and every byte that is no part of a well-formed UTF-8
// character as one replacement each.
std::string held_form(ByteRule rule, std::string_view text);
