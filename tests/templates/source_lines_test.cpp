// The SOURCE line writer: wrapping, continuation indent, glue, statement ends,
// multi-byte text, and progress when the room is gone.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "templates/source_lines.h"
#include "yol/include/source_codes.h"

namespace {
using Element = std::variant<std::string, int32_t>;

// Feeds the elements to one writer in order, a string through source_word and a number through
// source_code, and each call must answer 0. The write callback copies every finished line, because
// the view it gets need not outlive the call.
std::vector<std::string> lines_of(const std::vector<Element>& elements, int32_t width, int32_t indent = 0,
                                  bool upper = false) {
  std::vector<std::string> lines;
  SourceLineControl c;
  c.width = width;
  c.indent = indent;
  c.upper_case = upper;
  c.write = [&](std::string_view line) {
    lines.emplace_back(line);
    return Status{0};
  };
  for (const Element& e : elements) {
    if (const auto* word = std::get_if<std::string>(&e)) EXPECT_EQ(source_word(c, *word), 0);
    else EXPECT_EQ(source_code(c, std::get<int32_t>(e)), 0);
  }
  // Text that no end code has flushed is still in c.line; adding it here lets a case see an
  // unfinished last line instead of losing it.
  if (!c.line.empty()) lines.push_back(c.line);
  return lines;
}

// The indent stands last with a default, so a row that starts at column 1 can leave it out.
struct Case {
  const char* name;
  std::vector<Element> elements;
  int32_t width;
  std::vector<std::string> want;
  int32_t indent = 0;
};

TEST(SourceLines, LayoutCases) {
  const int32_t end = srcctl::end_statement, line = srcctl::end_line, in = srcctl::indent, out = srcctl::outdent,
                glue = srcctl::join;
  // In the continuation case "mvar alpha beta" takes 15 of the 16 columns, so gamma moves to a new
  // line behind three blanks, and after the statement end the next word is back in column 1. In
  // the multi-byte case a second two-byte character would end at byte 4 of 3, so each line holds
  // one, and the last has just room for the semicolon.
  const Case cases[] = {
      {"words and a statement end", {"notes", "\"x\"", end}, 40, {"notes \"x\";"}},
      {"a statement's continuation is one step deeper",
       {"mvar", "alpha", "beta", "gamma", end, "end", end},
       16,
       {"mvar alpha beta", "   gamma;", "end;"}},
      {"glue joins without a blank", {"a", glue, ",", "b", end}, 40, {"a, b;"}},
      {"indent and outdent", {"define", "t", end, in, "lhs", "=", "'x'", end, out, "end", end}, 40,
       {"define t;", "   lhs = 'x';", "end;"}},
      {"a long word goes on from column 1", {"abcdefghij", end}, 6, {"abcdef", "ghij;"}},
      {"end of line writes the line", {"style", "=", "{", line, "x", line, "}", end}, 40, {"style = {", "   x", "   };"}},
      // UTF-8: "é" is two bytes, never split.
      {"multi-byte text is split between characters", {"\xC3\xA9\xC3\xA9\xC3\xA9", end}, 3,
       {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9;"}},
      // An indent at the width leaves no room: the word starts in column 1.
      {"an indent past the width still progresses", {"abc", end}, 4, {"abc;"}, 6},
      {"a character wider than the room still progresses", {"\xE2\x82\xAC", end}, 2, {"\xE2\x82\xAC;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lines_of(c.elements, c.width, c.indent), c.want);
  }
}

// Upper-casing covers the whole line, quoted text included: 'x' comes out as 'X'.
TEST(SourceLines, MsgcaseWritesUpperCase) {
  EXPECT_EQ(lines_of({"notes", "'x'", srcctl::end_statement}, 40, 0, true), std::vector<std::string>{"NOTES 'X';"});
}
}  // namespace
