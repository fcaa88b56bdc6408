// Escaping and markup tests of the HTML writers.
#include "destinations/html/document/html_text.h"

// Unchanged runs are appended whole, and `from` marks where the next one starts. Text that is
// already escaped is escaped again: "&lt;" becomes "&amp;lt;", so a value must pass through here
// only once.
void html_escape_into(std::string& out, std::string_view text) {
  size_t from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    std::string_view entity;
    switch (text[i]) {
      case '&': entity = "&amp;"; break;
      case '<': entity = "&lt;"; break;
      case '>': entity = "&gt;"; break;
      case '"': entity = "&quot;"; break;
      default: continue;
    }
    out.append(text.substr(from, i - from)).append(entity);
    from = i + 1;
  }
  out.append(text.substr(from));
}

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  html_escape_into(out, text);
  return out;
}

std::string html_comment_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    // For "a--" the first hyphen is followed by another and the second is the last character, so
    // each gets a blank and the result is "a- - ".
    if (text[i] == '-' && (i + 1 == text.size() || text[i + 1] == '-')) out += ' ';
  }
  return out;
}

bool html_is_markup(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos || text[first] != '<') return false;
  const size_t last = text.find_last_not_of(' ');
  return last > first && text[last] == '>';
}

std::string html_href_encode(std::string_view href) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(href.size());
  for (char c : href) {
    // The unsigned value keeps bytes above 0x7F out of the negative range, so both the comparison
    // and the kHex index hold. "a b" becomes "a%20b", and an existing "%20" is not encoded twice.
    const auto u = static_cast<unsigned char>(c);
    const bool unsafe = u <= 0x20 || u >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' ||
                        c == '`' || c == '{' || c == '|' || c == '}';
    if (!unsafe) {
      out += c;
      continue;
    }
    out += '%';
    out += kHex[u >> 4];
    out += kHex[u & 0xF];
  }
  return out;
}

std::string html_script_string(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\'': out += "\\'"; break;
      // The hexadecimal escape reads as '<' to the script, while the HTML parser never sees
      // "</script". Raw line ends would break off the string literal, so they are escaped too.
      case '<': out += "\\x3C"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}
