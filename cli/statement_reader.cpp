/*
 * Builds statements token by token with one statement of lookahead: peek() fills pending_ and
 * next() empties it, so a peeked statement is the one taken next. The text is cut from the program
 * by offsets, which keeps it as written.
 */
#include "cli/statement_reader.h"

#include "host/parsing/macros.h"

namespace {
void note_flaw(const Token& token, RawStatement* out) {
  // The first flaw stays; a later one in the same statement does not replace it.
  if (token.flaw == TokenFlaw::none || out->flaw != TokenFlaw::none) return;
  out->flaw = token.flaw;
  out->flaw_position = token.flaw_position;
}
}  // namespace

const RawStatement* StatementReader::peek() {
  if (!pending_) {
    RawStatement raw;
    if (!read(&raw)) return nullptr;
    pending_ = std::move(raw);
  }
  return &*pending_;
}

bool StatementReader::next(RawStatement* out) {
  if (!peek()) return false;
  *out = std::move(*pending_);
  pending_.reset();
  return true;
}

bool StatementReader::read(RawStatement* out) {
  *out = RawStatement{};
  // A copy, since its offset is still needed after the loop has read further tokens.
  const Token first = tokens_.next();
  note_flaw(first, out);
  if (first.kind == TokenKind::end) {
    // Only a comment left open at the end is still worth a statement: its error.
    out->position = first.flaw_position;
    out->open_at_end = true;
    return first.flaw != TokenFlaw::none;
  }
  out->position = first.position;
  out->offset = first.offset;
  out->first = std::string(tokens_.source(first.offset, first.offset + first.length));
  if (first.kind == TokenKind::word) out->word = first.upper();
  out->empty = first.ends_statement();
  size_t end = first.offset + first.length;
  for (const Token* t = &first; !t->ends_statement();) {
    t = &tokens_.next();
    note_flaw(*t, out);
    if (t->kind == TokenKind::end) {
      out->open_at_end = true;
      break;
    }
    // Not reached for the end token, so an open statement's text stops after its last real token.
    end = t->offset + t->length;
  }
  out->too_long = end - first.offset > macro::kMaxStatementLength;
  if (!out->too_long) out->text = std::string(tokens_.source(first.offset, end));
  return true;
}
