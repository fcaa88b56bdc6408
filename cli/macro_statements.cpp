/*
 * Carries out %LET and %PUT, which read only their leading tokens and take the remainder of the
 * statement as text through rest_from.
 */
#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/texts.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"

bool let_statement(StatementContext& context) {
  Tokenizer& tokens = context.tokens;
  const Token name = tokens.next();
  if (name.kind != TokenKind::word) {
    context.error(texts::let_needs_name());
    return false;
  }
  if (!macro_name_valid(name.text)) {
    context.error(texts::bad_macro_name(name.text));
    return false;
  }
  const Token& equals = tokens.next();
  if (!equals.is_special("=")) {
    context.error(texts::let_needs_equals(name.upper()));
    return false;
  }
  const Status s = macro_put(name.text, context.rest_from(equals.offset + equals.length));
  if (failed(s)) {
    // A full symbol table also stops the run; any other failure is reported as a value that is too
    // long.
    if (status_is(s, macro::table_full)) context.run.stop();
    context.error(status_is(s, macro::table_full) ? texts::macro_table_full(name.upper(), host_macros_limit())
                                                  : texts::macro_value_too_long(name.upper()));
    return false;
  }
  return true;
}

bool put_statement(StatementContext& context) {
  // The current token is %PUT itself, already read by run_statement, so the text starts right
  // behind it.
  const Token& word = context.tokens.current();
  host_log_write(context.rest_from(word.offset + word.length));
  return true;
}
