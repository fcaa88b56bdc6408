// Text rules of the HTML writers: escaping user and data text inside markup
// and attribute values, keeping comments closed, and recognising ready-made
// markup.
#pragma once
#include <string>
#include <string_view>

// '&', '<', '>' and '"' become entities, so that a value stands inside its
// double quotes and text cannot open a tag.
std::string html_escape(std::string_view text);
// The same, appended to `out`.
void html_escape_into(std::string& out, std::string_view text);
// A text for inside a comment: "--" cannot appear in it, so it cannot end the
// comment early (a blank goes between two hyphens, and after a last one).
std::string html_comment_text(std::string_view text);
// A link made safe to stand in a page: blanks, quotes, angle brackets,
// control and non-ASCII bytes and the other characters a URL cannot carry are
// percent-encoded; '%', '#', '/', '?', ':' and '&' keep their meaning.
std::string html_href_encode(std::string_view href);
// A text for inside a double- or single-quoted script string: quotes and
// backslashes are escaped and '<' cannot close the script element.
std::string html_script_string(std::string_view text);
// Whether a text is ready-made markup: its first non-blank character is '<'
// and its last non-blank character, a later one, is '>'.
bool html_is_markup(std::string_view text);
