/*
 * Carries out OPTIONS: options_statement loops over the items, option_item reads one name with its
 * optional value, and host_option_item is called for it at once. An item that fails therefore does
 * not undo those before it, and the loop goes on to those after it. Only a token that is not a
 * name ends the loop before the end of the statement.
 */
#include <optional>

#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/core/options.h"

namespace {
enum class ValueRead { read, missing, unclosed };

// The value after "=": a word, a number (with its sign), a quoted string, or a
// list in parentheses (the text inside, blanks trimmed).
ValueRead option_value(Tokenizer& tokens, std::string* value) {
  const Token& next = tokens.peek();
  if (next.kind == TokenKind::word || next.kind == TokenKind::number || next.kind == TokenKind::string) {
    *value = tokens.next().text;
    return ValueRead::read;
  }
  // A sign counts only when the number follows without a blank: "-5" is read as the value -5,
  // while "- 5" is a missing value.
  if ((next.is_special("-") || next.is_special("+")) && tokens.peek(1).kind == TokenKind::number &&
      !tokens.peek(1).blank_before) {
    *value = tokens.next().text;
    *value += tokens.next().text;
    return ValueRead::read;
  }
  if (!next.is_special("(")) return ValueRead::missing;
  // The text starts behind the opening parenthesis, which counts as depth 1. For (a (b)) the depth
  // goes 1, 2, 1, 0 and the value is "a (b)".
  const size_t inside = tokens.next().offset + 1;
  for (int depth = 1;;) {
    const Token& t = tokens.next();
    if (t.kind == TokenKind::end || t.ends_statement()) return ValueRead::unclosed;
    depth += t.is_special("(") ? 1 : t.is_special(")") ? -1 : 0;
    if (depth > 0) continue;
    std::string_view list = tokens.source(inside, t.offset);
    const char* blanks = " \t\r\n";
    size_t first = list.find_first_not_of(blanks);
    size_t last = list.find_last_not_of(blanks);
    *value = first == std::string_view::npos ? "" : std::string(list.substr(first, last - first + 1));
    return ValueRead::read;
  }
}

std::string failure_text(const std::string& name, Status status) {
  if (status_is(status, option::unknown)) return texts::option_unknown(name);
  if (status_is(status, option::needs_value)) return texts::option_needs_value(name);
  if (status_is(status, option::takes_no_value)) return texts::option_takes_no_value(name);
  const OptionInfo* info = host_option_info(name);
  if (status_is(status, option::too_long)) return texts::option_too_long(name, info ? info->max : 0);
  // The fallback for any status not matched above; limits are shown as 0 when the option has no
  // info.
  return texts::option_bad_number(name, info ? info->min : 0, info ? info->max : 0);
}

// One item: NAME, NONAME or NAME=value. False, with its ERROR line, when it is wrong.
bool option_item(StatementContext& context, const Token& item) {
  Tokenizer& tokens = context.tokens;
  const std::string name = item.upper();
  // No value stays distinct from an empty one: NAME passes nullopt, NAME=() an empty string.
  std::optional<std::string> value;
  if (tokens.peek().is_special("=")) {
    tokens.next();
    std::string text;
    switch (option_value(tokens, &text)) {
      case ValueRead::read:
        value = std::move(text);
        break;
      case ValueRead::missing:
        context.error_at(item.position, texts::option_needs_value(name));
        return false;
      case ValueRead::unclosed:
        context.error_at(item.position, texts::option_unclosed_list(name));
        return false;
    }
  }
  Status status = host_option_item(name, value);
  if (!failed(status)) return true;
  context.error_at(item.position, failure_text(name, status));
  return false;
}
}  // namespace

bool options_statement(StatementContext& context) {
  Tokenizer& tokens = context.tokens;
  bool ran = true;
  for (;;) {
    const Token item = tokens.next();
    if (item.kind == TokenKind::end || item.ends_statement()) return ran;
    if (item.kind != TokenKind::word) {
      std::string_view written = tokens.source(item.offset, item.offset + item.length);
      context.error_at(item.position, texts::option_expected_name(written));
      return false;
    }
    // The call stands first so that it is made even after an earlier item failed; && would skip it
    // the other way round.
    ran = option_item(context, item) && ran;
  }
}
