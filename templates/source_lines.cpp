#include "templates/source_lines.h"

#include <algorithm>
#include <cctype>

#include "yol/include/source_codes.h"

namespace {
Status write_line(SourceLineControl& c) {
  const Status s = c.write ? c.write(c.line) : 0;
  c.line.clear();
  c.line_start = true;
  return s;
}

// Bytes of the UTF-8 character that starts with this byte (1 for a stray byte).
size_t char_length(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The most bytes of whole characters of `text` that take at most `room`
// bytes; at least one character when `at_least_one`.
size_t whole_characters(std::string_view text, size_t room, bool at_least_one) {
  size_t used = 0;
  while (used < text.size()) {
    const size_t next = std::min(text.size() - used, char_length(static_cast<unsigned char>(text[used])));
    if (used + next > room && !(at_least_one && used == 0)) break;
    used += next;
  }
  return used;
}

void append(SourceLineControl& c, std::string_view piece) {
  const size_t from = c.line.size();
  c.line.append(piece);
  if (c.upper_case)
    for (size_t i = from; i < c.line.size(); ++i)
      c.line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c.line[i])));
}
}  // namespace

Status source_word(SourceLineControl& c, std::string_view text) {
  Status s = 0;
  const size_t width = static_cast<size_t>(std::max<int32_t>(c.width, 1));
  bool first_piece = true;
  while (!text.empty()) {
    if (!c.line_start) {
      const size_t need = text.size() + c.line.size() + (c.glue ? 0 : 1);
      if (need < width) {
        if (!c.glue) c.line += ' ';
      } else if (Status w = write_line(c); failed(w)) {
        return w;
      }
    }
    if (c.line_start) {
      // The first piece of a word is indented; the rest of a word that goes on
      // starts in column 1. An indent that leaves no room is not applied.
      const size_t indent = first_piece ? static_cast<size_t>(std::max<int32_t>(c.indent, 0)) : 0;
      if (indent < width) c.line.assign(indent, ' ');
      if (c.statement_start) c.indent += c.indent_step;
    }
    // Always progress: a line with no room left for a character is written and
    // the character goes to the next line, from column 1.
    size_t room = c.line.size() < width ? width - c.line.size() : 0;
    if (room == 0 || (whole_characters(text, room, false) == 0 && !c.line.empty() &&
                      c.line.find_first_not_of(' ') != std::string::npos)) {
      if (Status w = write_line(c); failed(w)) return w;
      room = width;
    } else if (whole_characters(text, room, false) == 0) {
      c.line.clear();  // only blanks of the indent: the character starts the line
      room = width;
    }
    const size_t taken = whole_characters(text, room, true);
    append(c, text.substr(0, taken));
    text.remove_prefix(taken);
    c.statement_start = false;
    c.line_start = false;
    c.glue = false;
    first_piece = false;
  }
  return s;
}

Status source_code(SourceLineControl& c, int32_t code) {
  switch (code) {
    case srcctl::end_statement:
      c.line += ';';
      if (c.indent != 0) c.indent = std::max(0, c.indent - c.indent_step);
      c.statement_start = true;
      return write_line(c);
    case srcctl::end_line: return write_line(c);
    case srcctl::indent: c.indent += c.indent_step; return 0;
    case srcctl::outdent:
      if (c.indent != 0) c.indent = std::max(0, c.indent - c.indent_step);
      return 0;
    case srcctl::join: c.glue = true; return 0;
    default: return 0;
  }
}
