#include "cli/program_run.h"

#include "cli/step.h"
#include "cli/texts.h"
#include "host/log.h"
#include "host/macros.h"

namespace {
// The position of an offset in a statement's text that starts at `base`.
int32_t position_in(std::string_view text, int32_t base, size_t offset) {
  int32_t line = position_line(base);
  int32_t column = position_column(base);
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      if (line < kLastPositionLine) ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return token_position(line, column);
}
}  // namespace

bool starts_step(const RawStatement& raw) { return raw.word == "PROC"; }
bool ends_step(const RawStatement& raw) { return raw.word == "RUN" || raw.word == "QUIT"; }

ProgramRun::ProgramRun(std::string file, std::string_view program, const StatementTable& table)
    : file_(std::move(file)), reader_(program), table_(table) {}

std::string ProgramRun::where(int32_t position, std::string_view text) const {
  return texts::located(file_, position_line(position), text);
}

void ProgramRun::error(int32_t position, std::string_view text) { host_log_error(where(position, text)); }
void ProgramRun::warning(int32_t position, std::string_view text) { host_log_warning(where(position, text)); }

bool ProgramRun::check_flaw(const RawStatement& raw) {
  if (raw.flaw == TokenFlaw::none) return true;
  bool string = raw.flaw == TokenFlaw::unclosed_string;
  error(raw.flaw_position, string ? texts::unclosed_string() : texts::unclosed_comment());
  return false;
}

bool ProgramRun::prepare(const RawStatement& raw, Statement* out) {
  if (!check_flaw(raw)) return false;
  std::vector<MacroReference> unresolved;
  *out = Statement{};
  out->text = macro_substitute(raw.text, &unresolved);
  out->position = raw.position;
  for (const MacroReference& ref : unresolved)
    warning(position_in(raw.text, raw.position, ref.offset), texts::unresolved_reference(ref.name));
  Tokenizer tokens(out->text, out->position);
  const Token& first = tokens.next();
  out->first = std::string(tokens.source(first.offset, first.offset + first.length));
  if (first.kind == TokenKind::word) out->word = first.upper();
  return true;
}

bool ProgramRun::run_statement(const Statement& statement) {
  StatementTable::Found found = table_.find(statement.word);
  if (!found.handler) {
    error(statement.position, texts::unknown_statement(statement.word.empty() ? statement.first : statement.word));
    return false;
  }
  Statement numbered = statement;
  numbered.number = found.number;
  Tokenizer tokens(numbered.text, numbered.position);
  tokens.next();
  StatementContext context{*this, numbered, tokens};
  int32_t errors_before = host_log_error_count();
  bool ran = (*found.handler)(context);
  return ran && host_log_error_count() == errors_before;
}

void ProgramRun::run_step(const Statement& proc) {
  Step step(*this);
  Tokenizer tokens(proc.text, proc.position);
  tokens.next();
  const Token name = tokens.next();
  const ProcedureHandler* handler = name.kind == TokenKind::word ? table_.find_procedure(name.upper()) : nullptr;
  if (!handler) {
    if (name.kind == TokenKind::word)
      error(name.position, texts::unknown_procedure(name.upper()));
    else
      error(proc.position, texts::proc_without_name());
    record(false);
    step.skip();
    return;
  }
  StatementContext context{*this, proc, tokens};
  int32_t errors_before = host_log_error_count();
  Tokenizer* previous = host_set_tokenizer(&step.tokens());
  bool ran = (*handler)(context, step);
  host_set_tokenizer(previous);
  step.skip();
  record(ran && host_log_error_count() == errors_before);
}

int32_t ProgramRun::run() {
  RawStatement raw;
  while (reader_.next(&raw)) {
    if (raw.empty || ends_step(raw)) continue;  // a RUN or QUIT outside a step ends nothing
    Statement statement;
    if (!prepare(raw, &statement)) {
      record(false);
    } else if (starts_step(raw)) {
      run_step(statement);
    } else {
      record(run_statement(statement));
    }
  }
  return failed_;
}
