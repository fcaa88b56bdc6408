// The token function of the style languages (`tokit` and `ctokit`): it shapes
// the host's tokens before the parser sees them, so that colours written as
// "#" and hexadecimal digits, colour names of several words and element names
// that are keywords reach the grammar as names.
#include "host/classes/classes.h"
#include "hostcm/strings.h"
#include "yol/include/parser_driver.h"
#include "yolm/style_compile.h"

namespace yolm {
namespace {

bool is_function_word(const std::string& upper) {
  return upper == "SYMGET" || upper == "RESOLVE" || upper == "EXPRESSION" || upper == "DYNAMIC" ||
         upper == "REGISTRY";
}

// The next token as the parser is to see it, and how many host tokens it spans.
Token shape(Tokenizer* t, const OverrideContext* over, size_t* span) {
  *span = 1;
  const Token* first = xttknx(t, 1);
  if (!first) return Token{};
  Token made = *first;
  if (made.kind == TokenKind::end) return made;
  if (over && !over->closing.empty() && made.kind == TokenKind::special && made.text == over->closing) {
    made.kind = TokenKind::end;  // the closing text ends the list
    return made;
  }
  if (made.is_special("#")) {
    // "#" and every name or number written on at once: one name.
    for (const Token* next = xttkpk(t, 1); next && !next->blank_before &&
                                           (next->kind == TokenKind::word || next->kind == TokenKind::number);
         next = xttkpk(t, static_cast<int32_t>(*span))) {
      made.text += t->source(next->offset, next->offset + next->length);
      made.length = next->offset + next->length - made.offset;
      ++*span;
    }
    if (*span > 1) {
      made.kind = TokenKind::word;
      made.literal = true;
    }
    return made;
  }
  if (made.kind != TokenKind::word || made.literal) return made;
  const Token* next = xttkpk(t, 1);
  if (!next) return made;
  const std::string upper = made.upper();
  if (next->is_special("(")) {
    made.literal = !is_function_word(upper);
  } else if ((upper == "LIGHT" || upper == "MEDIUM") && next->kind == TokenKind::word && !wobseli(next->text)) {
    // The first word of a colour name ("light blue"), not a font weight that
    // the next setting's keyword follows.
    made.literal = true;
  }
  return made;
}

StyleCompileState* state_of(parse_grammar* descriptor) {
  auto* context = static_cast<SemanticContext*>(descriptor->semantic_context);
  return context && context->object ? style_state(context->object) : nullptr;
}
}  // namespace

const Token* style_tokens(parse_grammar* descriptor, int32_t look) {
  StyleCompileState* s = state_of(descriptor);
  Tokenizer* t = descriptor->tokenizer;
  if (!s) return xttknx(t, look);
  size_t span = 1;
  Token made = shape(t, s->over, &span);
  if (look) {
    s->peeked = std::move(made);
    return &s->peeked;
  }
  for (size_t i = 0; i < span; ++i) xttknx(t, 0);
  s->taken = std::move(made);
  return &s->taken;
}

}  // namespace yolm
