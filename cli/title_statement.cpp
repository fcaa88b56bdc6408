#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/services/titles.h"

namespace {
// TITLE[n] or FOOTNOTE[n]: quoted strings, joined by one blank, set as line n
// (1 when no number is given); no text clears line n and those after it.
bool set_lines(StatementContext& context, TitleKind kind) {
  const Statement& statement = context.statement;
  const int32_t line = statement.number.value_or(1);
  if (line < 1 || line > titles::kLines) {
    context.error(texts::title_line_out_of_range(statement.word));
    return false;
  }
  std::string text;
  for (;;) {
    const Token& t = context.tokens.next();
    if (t.kind == TokenKind::end || t.ends_statement()) break;
    if (t.kind != TokenKind::string) {
      context.error_at(t.position,
                       texts::title_needs_quotes(statement.word, context.tokens.source(t.offset, t.offset + t.length)));
      return false;
    }
    if (!text.empty()) text.push_back(' ');
    text += t.text;
  }
  if (failed(host_title_set(kind, line, text))) {
    context.error(texts::title_too_long(statement.word));
    return false;
  }
  return true;
}
}  // namespace

bool title_statement(StatementContext& context) { return set_lines(context, TitleKind::title); }
bool footnote_statement(StatementContext& context) { return set_lines(context, TitleKind::footnote); }
