// Cutting a source file into top-level statements with the host's tokenizer,
// so that quotes and comments are read as the procedure reads them. A
// statement's first word decides: DEFINE, DEF and EDIT open a definition, END
// closes the innermost one.
#include "shipped/source_statements.h"

#include "host/parsing/tokens.h"

namespace shipped {
namespace {

bool opens_definition(const Token& first) {
  return first.kind == TokenKind::word && !first.literal &&
         (first.is_word("DEFINE") || first.is_word("DEF") || first.is_word("EDIT"));
}

bool closes_definition(const Token& first) {
  return first.kind == TokenKind::word && !first.literal && first.is_word("END");
}

// The name after DEFINE's class word: the words and dots up to "/" or ";".
std::string defined_name(Tokenizer& tokens) {
  std::string name;
  tokens.next();  // the class word
  while (true) {
    const Token& t = tokens.peek();
    if (t.kind == TokenKind::word || t.is_special("."))
      name += tokens.next().text;
    else
      return name;
  }
}

}  // namespace

std::vector<SourceStatement> split_statements(std::string_view text) {
  std::vector<SourceStatement> statements;
  Tokenizer tokens(text);
  int32_t depth = 0;
  size_t start = 0;
  while (!tokens.at_end()) {
    const Token first = tokens.next();
    if (depth == 0) {
      statements.push_back({std::string(), first.position, std::string()});
      start = first.offset;
    }
    if (opens_definition(first)) {
      if (depth == 0 && !first.is_word("EDIT")) statements.back().defined = defined_name(tokens);
      ++depth;
    } else if (closes_definition(first) && depth > 0) {
      --depth;
    }
    size_t end = tokens.current().offset + tokens.current().length;
    if (!tokens.current().ends_statement())
      while (!tokens.at_end()) {
        const Token& t = tokens.next();
        end = t.offset + t.length;
        if (t.ends_statement()) break;
      }
    if (depth == 0 || tokens.at_end()) statements.back().text = std::string(text.substr(start, end - start));
  }
  return statements;
}

}  // namespace shipped
