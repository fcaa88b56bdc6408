// Cuts a program's text into statements as written: each runs to its ";"
// (quotes and comments respected, statement comments skipped).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/parsing/tokens.h"

struct RawStatement {
  std::string text;      // through its ";" (or to the end of the program)
  int32_t position = 0;  // of its first token
  std::string first;     // the first token as written
  std::string word;      // the first word in upper case; "" when it begins otherwise
  bool empty = false;    // a lone ";"
  TokenFlaw flaw = TokenFlaw::none;  // an unclosed string or comment in it
  int32_t flaw_position = 0;
  size_t offset = 0;        // of its first token in the program
  bool open_at_end = false; // the program ends before its ";"
  bool too_long = false;    // longer than a statement may be; `text` is left empty
};

class StatementReader {
 public:
  explicit StatementReader(std::string_view program) : tokens_(program) {}
  // The next statement, left unread; null at the end of the program.
  const RawStatement* peek();
  // Takes the next statement; false at the end of the program.
  bool next(RawStatement* out);

 private:
  bool read(RawStatement* out);
  Tokenizer tokens_;
  std::optional<RawStatement> pending_;
};
