// Text rules of the HTML writers: escaping user and data text inside markup
// and attribute values, keeping comments closed, and recognising ready-made
// markup.
#pragma once
#include <string>
#include <string_view>

// '&', '<', '>' and '"' become entities, so that a value stands inside its
// double quotes and text cannot open a tag.
std::string html_escape(std::string_view text);
// A text for inside a comment: "--" cannot appear in it, so it cannot end the
// comment early (a blank goes between two hyphens, and after a last one).
std::string html_comment_text(std::string_view text);
// Whether a text is ready-made markup: its first non-blank character is '<'
// and its last non-blank character, a later one, is '>'.
bool html_is_markup(std::string_view text);
