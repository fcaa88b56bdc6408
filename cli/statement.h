// A statement of a program as the handlers see it, and what a handler gets.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "host/parsing/tokens.h"

class ProgramRun;
class Step;

struct Statement {
  std::string word;                 // the first word in upper case; "" when it begins otherwise
  std::string first;                // the first token as written, for messages
  std::optional<int32_t> number;    // the number of a numbered word: TITLE3 gives 3
  std::string text;                 // after macro substitution, through its ";"
  int32_t position = 0;             // where it starts
};

// What a statement or procedure handler is given: the run (for its log lines),
// the statement, and a tokenizer over the statement's text standing after the
// first word (after the procedure name, for a procedure).
struct StatementContext {
  ProgramRun& run;
  const Statement& statement;
  Tokenizer& tokens;

  // ERROR and WARNING lines that say where the statement is.
  void error(std::string_view text) const;
  void error_at(int32_t position, std::string_view text) const;
  void warning(std::string_view text) const;
  // The statement's text from an offset to its ";", comments left out, blanks trimmed.
  std::string rest_from(size_t offset) const;
};

// A handler answers whether its statement ran; it writes its own ERROR lines.
using StatementHandler = std::function<bool(StatementContext& context)>;
// A procedure handler also reads the step's body through the step.
using ProcedureHandler = std::function<bool(StatementContext& context, Step& step)>;
