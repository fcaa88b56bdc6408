/*
 * Runs one program text from its first statement to its last. run() draws raw statements through
 * next_raw, and prepare() checks each one and expands its macro references. The result goes to a
 * handler of the table or, for PROC, to run_step, whose handler reads the body through a Step.
 * Messages are given the file name and a line before they reach the host log. Once stopped_ is
 * set, next_raw hands out nothing more, which ends the main loop.
 */
#include "cli/program_run.h"

#include <algorithm>

#include "cli/step.h"
#include "cli/texts.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/parsing/source_name.h"
#include "host/classes/object_services.h"
#include "host/core/tasks.h"

bool starts_step(const RawStatement& raw) { return raw.word == "PROC"; }
bool ends_step(const RawStatement& raw) { return raw.word == "RUN" || raw.word == "QUIT"; }

bool ProgramRun::runs_itself(const RawStatement& raw) const {
  if (raw.word.empty()) return false;
  // A % word counts even when the table lacks it; run_statement would then report it as unknown.
  return raw.word[0] == '%' || table_.find(raw.word).handler != nullptr;
}

ProgramRun::ProgramRun(std::string file, std::string_view program, const StatementTable& table)
    : file_(std::move(file)), lines_(program), reader_(program), table_(table) {}

std::string ProgramRun::where(int32_t position, std::string_view text) const {
  int64_t line = position_line(position);
  // From kLastPositionLine on, the position alone no longer tells the line, so the larger of it
  // and statement_line_ is shown.
  if (line >= kLastPositionLine) line = std::max(line, statement_line_);
  return texts::located(file_, line, text);
}

void ProgramRun::warn_open_end(const RawStatement& raw) {
  note_statement(raw);
  if (raw.flaw == TokenFlaw::unclosed_comment) warning(raw.flaw_position, texts::comment_open_at_end());
  if (!raw.text.empty() || raw.too_long) warning(raw.position, texts::statement_open_at_end());
}

const RawStatement* ProgramRun::peek_raw() {
  const RawStatement* raw = reader_.peek();
  // An unclosed string runs to the end as well: that is its statement's error.
  if (!raw || !raw->open_at_end || raw->flaw == TokenFlaw::unclosed_string) return raw;
  // The unfinished statement is taken out of the reader, so it is not run and a later peek does
  // not warn about it again.
  RawStatement open;
  reader_.next(&open);
  warn_open_end(open);
  return nullptr;
}

bool ProgramRun::next_raw(RawStatement* out) {
  // The peek must come before the read, since it drops an unfinished last statement that the
  // reader would otherwise hand out.
  if (stopped_ || !peek_raw()) return false;
  return reader_.next(out);
}

void ProgramRun::error(int32_t position, std::string_view text) { host_log_error(where(position, text)); }
void ProgramRun::warning(int32_t position, std::string_view text) { host_log_warning(where(position, text)); }
void ProgramRun::error_line(int64_t line, std::string_view text) {
  host_log_error(texts::located(file_, line, text));
}
void ProgramRun::warning_line(int64_t line, std::string_view text) {
  host_log_warning(texts::located(file_, line, text));
}

bool ProgramRun::check_flaw(const RawStatement& raw) {
  note_statement(raw);
  if (raw.too_long) {
    error(raw.position, texts::statement_too_long(macro::kMaxStatementLength));
    return false;
  }
  if (raw.flaw == TokenFlaw::none) return true;
  bool string = raw.flaw == TokenFlaw::unclosed_string;
  // Only an unclosed string stops the run; an unclosed comment fails this statement alone. An
  // earlier stop is kept.
  stopped_ = stopped_ || string;
  error(raw.flaw_position, string ? texts::unclosed_string() : texts::unclosed_comment());
  return false;
}

bool ProgramRun::prepare(const RawStatement& raw, Statement* out) {
  if (!check_flaw(raw)) return false;
  std::vector<MacroReference> unresolved;
  *out = Statement{};
  size_t stopped_at = 0;
  Status expanded = macro_expand(raw.text, &out->text, &unresolved, &stopped_at);
  out->position = raw.position;
  // Offsets count within the raw text, so a reference at 12 in a statement at 100 is looked up at
  // 112. These warnings come even when the expansion failed.
  for (const MacroReference& ref : unresolved)
    warning_line(lines_.line_of(raw.offset + ref.offset), texts::unresolved_reference(ref.name));
  if (::failed(expanded)) {
    stopped_ = stopped_ || status_is(expanded, macro::expansion_too_large);
    error_line(lines_.line_of(raw.offset + stopped_at),
               status_is(expanded, macro::expansion_too_large) ? texts::expansion_too_large(macro::kMaxExpansion)
                                                               : texts::statement_too_long(macro::kMaxStatementLength));
    out->text.clear();
    return false;
  }
  // The leading word is taken from the expanded text, whereas run() tells steps by the raw word.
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
  // Handlers expect the leading word to be read already: put_statement asks for it with current(),
  // others go on with next().
  tokens.next();
  StatementContext context{*this, numbered, tokens};
  int32_t errors_before = host_log_error_count();
  bool ran = (*found.handler)(context);
  // A handler that answers true has still failed if an ERROR was logged while it ran.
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
    // Without this the main loop would run the body's statements as statements of their own.
    step.skip();
    return;
  }
  StatementContext context{*this, proc, tokens};
  int32_t errors_before = host_log_error_count();
  // The step's tokenizer is set for the handler only. The previous one is put back below, because
  // step ends with this function.
  Tokenizer* previous = host_set_tokenizer(&step.tokens());
  // The running procedure's name is what its output is filed under.
  host_set_procedure_name(host_current_context(), name.upper());
  bool ran = (*handler)(context, step);
  host_set_procedure_name(host_current_context(), "");
  host_set_tokenizer(previous);
  // The handler may return before the step's end. Errors logged while skipping the remainder count
  // against the step too, as the count is compared afterwards.
  step.skip();
  record(ran && host_log_error_count() == errors_before);
}

int32_t ProgramRun::run() {
  host_set_source_name(file_);
  RawStatement raw;
  while (next_raw(&raw)) {
    if (raw.empty || ends_step(raw)) continue;  // a RUN or QUIT outside a step ends nothing
    Statement statement;
    if (!prepare(raw, &statement)) {
      record(false);
    } else if (starts_step(raw)) {
      // run_step records its own result, so nothing is recorded here.
      run_step(statement);
    } else {
      record(run_statement(statement));
    }
  }
  host_set_source_name("");
  return failed_;
}
