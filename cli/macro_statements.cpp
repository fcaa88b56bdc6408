#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/log.h"
#include "host/macros.h"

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
  if (failed(macro_put(name.text, context.rest_from(equals.offset + equals.length)))) {
    context.error(texts::macro_value_too_long(name.upper()));
    return false;
  }
  return true;
}

bool put_statement(StatementContext& context) {
  const Token& word = context.tokens.current();
  host_log_write(context.rest_from(word.offset + word.length));
  return true;
}
