// The SOURCE listing's line writer: turns listing elements (words and layout
// codes, yol/include/source_codes.h) into lines no wider than the line
// width, indenting statements by a step and their continuation lines one step
// more, and never splitting a UTF-8 character.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "host/core/status.h"

// The layout state of one listing (all of it set up before the first element).
struct SourceLineControl {
  // Writes one finished line; its status is the element's result.
  std::function<Status(std::string_view line)> write;
  int32_t indent_step = 3;
  int32_t indent = 0;
  int32_t width = 80;  // the file's record length (at most 256) or the print line size
  bool statement_start = true;
  bool line_start = true;
  bool glue = false;
  bool upper_case = false;  // MSGCASE: words are written in upper case
  std::string line;
};

constexpr int32_t kSourceLineMaxWidth = 256;

// One element: a word, or a layout code (-1 end of statement, -2 end of line,
// -3 indent, -4 outdent, -5 glue the next word; other codes do nothing).
Status source_word(SourceLineControl& control, std::string_view text);
Status source_code(SourceLineControl& control, int32_t code);
