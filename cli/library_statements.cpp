/*
 * Carries out LIBNAME and FILENAME: after the name word, the next token decides between clearing
 * and the ways of assigning. The helpers take tokens from the context's one tokenizer, so they
 * must be called in the order of the statement's syntax. Nothing is assigned or cleared before the
 * statement has been read to its end, so a malformed one leaves existing assignments as they were.
 * A parsing helper that fails has already logged its ERROR, and its caller only passes the failure
 * on.
 */
#include <sys/stat.h>

#include <cstring>
#include <optional>

#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/core/encodings.h"
#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"

namespace {
// The statement's name word; an ERROR line and none when it is missing.
std::optional<Token> name_word(StatementContext& context) {
  Token t = context.tokens.next();
  if (t.kind == TokenKind::word) return t;
  context.error_at(t.position, texts::assignment_needs_name(context.statement.word));
  return std::nullopt;
}

// True when only the ";" is left; else an ERROR line at what follows.
bool at_end(StatementContext& context) {
  const Token& t = context.tokens.next();
  // The end of the text counts like the ";", so a text without its semicolon passes too.
  if (t.kind == TokenKind::end || t.ends_statement()) return true;
  context.error_at(t.position, texts::assignment_extra(context.statement.word,
                                                       context.tokens.source(t.offset, t.offset + t.length)));
  return false;
}

// ENCODING='name' (or a word): the code of a known encoding.
bool encoding_option(StatementContext& context, int32_t* code) {
  // The caller has only peeked at ENCODING, so the word itself is taken here first.
  context.tokens.next();
  const Token eq = context.tokens.next();
  const Token value = context.tokens.next();
  // The encoding is looked up only once the value is known to be a word or a string. A missing "="
  // shifts the tokens: in ENCODING 'x'; the string is read as eq and the ";" as value, and the
  // first test refuses it.
  if (!eq.is_special("=") || (value.kind != TokenKind::string && value.kind != TokenKind::word) ||
      failed(wztxcei(value.text.data(), size32(value.text.size()), code))) {
    context.error_at(value.position, texts::fileref_bad_encoding(value.text));
    return false;
  }
  return true;
}

// stat follows symbolic links, so a link to a directory counts. A path that cannot be examined
// answers false, just as a plain file does.
bool is_directory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// [ACCESS=READONLY] and the end of the statement: false (told) when
// something else follows.
bool access_option(StatementContext& context, bool* read_only) {
  *read_only = false;
  const Token& next = context.tokens.peek();
  if (next.is_word("ACCESS")) {
    context.tokens.next();
    const Token eq = context.tokens.next();
    const Token mode = context.tokens.next();
    if (!eq.is_special("=") || !mode.is_word("READONLY")) {
      context.error_at(mode.position, texts::library_bad_access());
      return false;
    }
    *read_only = true;
  }
  // True therefore means that the whole statement has been read, with or without ACCESS.
  return at_end(context);
}

// LIBNAME name engine 'physical name' [ACCESS=READONLY];: the library is the
// engine's (the module of that name is loaded).
bool assign_engine_library(StatementContext& context, const std::string& name, const Token& engine) {
  const Token place = context.tokens.next();
  if (place.kind != TokenKind::string || place.text.empty()) {
    context.error_at(place.position, texts::assignment_needs_path(context.statement.word, name));
    return false;
  }
  bool read_only = false;
  if (!access_option(context, &read_only)) return false;
  std::string other;
  const Status s =
      xhlasn2(name, engine.upper(), place.text, read_only ? engine_flag::read_only : 0, &other);
  if (failed(s)) {
    context.error_at(place.position, texts::engine_not_assignable(name, engine.upper(), place.text, s));
    return false;
  }
  host_log_note(texts::library_assigned(name, place.text));
  // The assignment stands in this case: the status has passed the failure test above and only adds
  // a warning.
  if (s == eng_st::shared_directory) host_log_warning(texts::engine_shared_directory(name, other));
  return true;
}

// LIBNAME name 'directory' [ACCESS=READONLY];  or  LIBNAME name CLEAR;
bool assign_library(StatementContext& context, const std::string& name, const Token& place) {
  bool read_only = false;
  if (!access_option(context, &read_only)) return false;
  // Only this form tests for a directory; with an engine, the physical name is handed over
  // untested.
  if (!is_directory(place.text)) {
    context.error_at(place.position, texts::library_no_directory(name, place.text));
    return false;
  }
  if (failed(host_library_assign(name, place.text, read_only))) {
    context.error(texts::library_not_assignable(name));
    return false;
  }
  host_log_note(texts::library_assigned(name, place.text));
  return true;
}
}  // namespace

bool libname_statement(StatementContext& context) {
  const std::optional<Token> word = name_word(context);
  if (!word) return false;
  const std::string name = word->upper();
  const Token place = context.tokens.next();
  // CLEAR is a word as well, so it must be tested before the branch that takes any word for an
  // engine name.
  if (place.is_word("CLEAR")) {
    if (!at_end(context)) return false;
    host_library_deassign(name);
    return true;
  }
  if (place.kind == TokenKind::word) return assign_engine_library(context, name, place);
  if (place.kind != TokenKind::string || place.text.empty()) {
    context.error_at(place.position, texts::assignment_needs_path(context.statement.word, name));
    return false;
  }
  return assign_library(context, name, place);
}

// FILENAME ref 'path' [ENCODING='name'];  FILENAME ref TEMP;  FILENAME ref CLEAR;
bool filename_statement(StatementContext& context) {
  const std::optional<Token> word = name_word(context);
  if (!word) return false;
  const std::string name = word->upper();
  if (!fileref_name_ok(name)) {
    context.error_at(word->position, texts::fileref_bad_name(name));
    return false;
  }
  // The fileref calls get a name padded with blanks to eight characters and no terminating null:
  // AB becomes AB and six blanks. The copy has no bound of its own and relies on fileref_name_ok
  // having accepted the name.
  char ref[8];
  std::memset(ref, ' ', sizeof ref);
  std::memcpy(ref, name.data(), name.size());
  const Token place = context.tokens.next();
  const bool clear = place.is_word("CLEAR");
  const bool temporary = place.is_word("TEMP");
  if (!clear && !temporary && (place.kind != TokenKind::string || place.text.empty())) {
    context.error_at(place.position, texts::assignment_needs_path(context.statement.word, name));
    return false;
  }
  int32_t encoding = 0;
  // After CLEAR no ENCODING is looked for, so at_end reports it as extra text.
  if (!clear && context.tokens.peek().is_word("ENCODING") && !encoding_option(context, &encoding)) return false;
  if (!at_end(context)) return false;
  if (clear) {
    (void)xxrdasg(ref);  // clearing a fileref that was never assigned is no failure
    return true;
  }
  Status s = temporary ? xxrasgt(ref) : xxrasgn(ref, place.text);
  // The encoding belongs to the fileref just assigned, so this step comes second. Zero means that
  // none was set, and either failure gives the same ERROR.
  if (!failed(s) && encoding) s = host_fileref_set_encoding(ref, encoding);
  if (failed(s)) {
    context.error(texts::fileref_not_assignable(name));
    return false;
  }
  return true;
}
