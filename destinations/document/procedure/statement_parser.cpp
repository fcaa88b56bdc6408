// The document procedure's statement language, read by hand from the step's
// tokens (the piece of it built so far; the other statements extend it):
//
//   DOCUMENT | DOC  [NAME=docname [(READ|WRITE|UPDATE)] [LABEL='text'] | CLOSE] ;
//   REPLAY [path-list] [/ {DEST=dest | DEST=(dest ...) TEMPLATE=compound
//                          DYNAMDATA=dataset ACTIVETITLE|ACTITLE
//                          ACTIVEFOOTN|ACFOOTN LEVELS=n|ALL}] ;
//
//   docname    name | name.name (also a data set's name)
//   path-list  element {, element}; an element is a path or a two-level
//              document name (the whole document)
//   path       ["\" [name.name "\"]] level {"\" level}; "\" alone is the root
//   level      name | 'name'n [# n] | ^ | ^^
//   compound   name {. name} (a template's name) or a quoted text
//   dest       keyword ["(" [ID=] name | number ")"]; LISTING is "MONOSPACE",
//              OUTPUT is "DS"
#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "host/tokens.h"

namespace docproc {
namespace {
// Reads the options of DOCUMENT and REPLAY by recursive descent over the shared token stream
// s.tokens. parse_doc and parse_replay only fill a DocOptions or a ReplayRequest; they run
// nothing. Each helper takes the tokens of its own piece and returns false once fail has reported
// an error, so callers just pass the false on. Choices are made by peeking one or two tokens
// ahead, before anything is taken.
constexpr size_t kDestinationMax = 100;

bool is_end(const Token& t) { return t.kind == TokenKind::end || t.ends_statement(); }

// Returns false so that a caller can report and leave in one statement.
bool fail(ProcState& s, const Token& t, std::string_view text) {
  error_at(s, t.position, text);
  // A semicolon already taken as the wrong token ends the statement; skipping on from there would
  // swallow the following one.
  if (!is_end(t)) skip_statement(s);
  return false;
}

std::string shown(const Token& t) { return t.kind == TokenKind::end ? std::string("the end of the step") : t.text; }

bool expect(ProcState& s, std::string_view special) {
  const Token& t = s.tokens->next();
  if (t.is_special(special)) return true;
  return fail(s, t, "Expected \"" + std::string(special) + "\" but found \"" + shown(t) + "\".");
}

// name or name.name (a word or a name literal each).
bool document_name(ProcState& s, std::string* out) {
  const Token& t = s.tokens->next();
  if (t.kind != TokenKind::word) return fail(s, t, "Expected a document name but found \"" + shown(t) + "\".");
  *out = t.upper();
  // The member is optional: work.a gives WORK.A, and work alone gives WORK. Both parts are put in
  // upper case, unlike template names and path levels, which keep the case typed.
  if (!s.tokens->peek().is_special(".")) return true;
  s.tokens->next();
  const Token& member = s.tokens->next();
  if (member.kind != TokenKind::word)
    return fail(s, member, "Expected a member name after \".\" but found \"" + shown(member) + "\".");
  *out += "." + member.upper();
  return true;
}

// compound: a template's name, its levels joined by ".", or a quoted text.
bool compound_name(ProcState& s, std::string* out) {
  const Token& t = s.tokens->next();
  // An empty quoted text does not count as a name; it falls through to the word test and is
  // refused there.
  if (t.kind == TokenKind::string && !t.text.empty()) {
    *out = t.text;
    return true;
  }
  if (t.kind != TokenKind::word) return fail(s, t, "Expected a template name but found \"" + shown(t) + "\".");
  *out = t.text;
  while (s.tokens->peek().is_special(".")) {
    s.tokens->next();
    const Token& level = s.tokens->next();
    if (level.kind != TokenKind::word)
      return fail(s, level, "Expected a name after \".\" but found \"" + shown(level) + "\".");
    *out += "." + level.text;
  }
  return true;
}

// A name literal gets its quotes back, with inner quotes doubled, so that the level's text still
// shows where the name ends and a "#n" begins.
std::string level_text(const Token& t) {
  if (!t.literal) return t.text;
  std::string quoted = "'";
  for (char ch : t.text) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  return quoted + "'n";
}

// One level: a name with an optional "#n", or "^" / "^^".
bool path_level(ProcState& s, PathElement* e) {
  const Token& t = s.tokens->next();
  if (t.is_special("^")) {
    // Two carets make one parent step only when no blank stands between them; in "^ ^" the second
    // is left in the stream.
    const bool twice = s.tokens->peek().is_special("^") && !s.tokens->peek().blank_before;
    if (twice) s.tokens->next();
    e->levels.push_back(twice ? "^^" : "^");
    return true;
  }
  if (t.kind != TokenKind::word) return fail(s, t, "Expected a path level but found \"" + shown(t) + "\".");
  std::string level = level_text(t);
  if (s.tokens->peek().is_special("#")) {
    s.tokens->next();
    const Token& n = s.tokens->next();
    // Whole numbers from 0 up are accepted, and the digits are added as typed: Table # 2 becomes
    // Table#2.
    if (n.kind != TokenKind::number || !n.integer || n.number < 0)
      return fail(s, n, "Expected a sequence number after \"#\" but found \"" + shown(n) + "\".");
    level += "#" + n.text;
  }
  e->levels.push_back(level);
  return true;
}

// A path, or a two-level document name alone (the whole document).
bool path_element(ProcState& s, PathElement* e) {
  // The position is taken before any token is read, so that later messages can point at the start
  // of the element.
  e->position = s.tokens->peek().position;
  if (s.tokens->peek().is_special("\\")) {
    s.tokens->next();
    e->absolute = true;
    const Token& next = s.tokens->peek();
    if (next.kind != TokenKind::word) return true;  // the root
    // A dot after the first word tells a document from a level: \WORK.A\B is path B in document
    // WORK.A, while \A\B has two levels. With no further backslash the element ends at the
    // document.
    if (s.tokens->peek(1).is_special(".")) {
      if (!document_name(s, &e->document)) return false;
      if (!s.tokens->peek().is_special("\\")) return true;
      s.tokens->next();
    }
  } else if (s.tokens->peek().kind == TokenKind::word && s.tokens->peek(1).is_special(".")) {
    // Without a leading backslash, a two-level name is the whole element and leaves the levels
    // empty.
    return document_name(s, &e->document);
  }
  for (;;) {
    if (!path_level(s, e)) return false;
    if (!s.tokens->peek().is_special("\\")) return true;
    s.tokens->next();
  }
}

std::string destination_keyword(const Token& t) {
  const std::string word = t.upper();
  if (word == "LISTING") return "MONOSPACE";
  if (word == "OUTPUT") return "DS";
  return word;
}

// dest: keyword ["(" [ID=] name | number ")"].
bool destination(ProcState& s, ReplayRequest* r) {
  const Token& t = s.tokens->next();
  if (t.kind != TokenKind::word) return fail(s, t, "Expected a destination but found \"" + shown(t) + "\".");
  std::string name = destination_keyword(t);
  if (s.tokens->peek().is_special("(")) {
    s.tokens->next();
    // ID is dropped only when "=" follows, since ID may itself be the name: html(id=x) gives
    // HTML(x), and html(id) gives HTML(id).
    if (s.tokens->peek().is_word("ID") && s.tokens->peek(1).is_special("=")) {
      s.tokens->next();
      s.tokens->next();
    }
    const Token& option = s.tokens->next();
    if (option.kind == TokenKind::number && option.integer) name += "(" + option.text + ")";
    else if (option.kind == TokenKind::word) name += "(" + option.text + ")";
    else return fail(s, option, "Expected a destination name or number but found \"" + shown(option) + "\".");
    if (!expect(s, ")")) return false;
  }
  // The finished name, option included, is cut to its first 100 bytes.
  r->destinations.push_back(name.substr(0, kDestinationMax));
  return true;
}

bool destinations(ProcState& s, ReplayRequest* r) {
  // Set before any name is read, so DEST=() still counts as given, with an empty list.
  r->dest_given = true;
  if (!s.tokens->peek().is_special("(")) return destination(s, r);
  s.tokens->next();
  while (!s.tokens->peek().is_special(")")) {
    // The end of the statement has to be tested here, or an unclosed list would run into the next
    // statement.
    if (is_end(s.tokens->peek())) return fail(s, s.tokens->peek(), "Expected \")\" after the destinations.");
    if (!destination(s, r)) return false;
  }
  s.tokens->next();
  return true;
}

bool replay_option(ProcState& s, ReplayRequest* r) {
  const Token& t = s.tokens->next();
  // A token that is not a word leaves this empty, matches no option and ends in the "not known"
  // error.
  const std::string word = t.kind == TokenKind::word ? t.upper() : std::string();
  if (word == "ACTIVETITLE" || word == "ACTITLE") r->active_titles = true;
  else if (word == "ACTIVEFOOTN" || word == "ACFOOTN") r->active_footnotes = true;
  else if (word == "DEST") return expect(s, "=") && destinations(s, r);
  else if (word == "DYNAMDATA") return expect(s, "=") && document_name(s, &r->overrides);
  else if (word == "TEMPLATE") return expect(s, "=") && compound_name(s, &r->template_name);
  else if (word == "LEVELS") {
    if (!expect(s, "=")) return false;
    const Token& n = s.tokens->next();
    // The request holds the number less one: LEVELS=1 is stored as 0, LEVELS=3 as 2, and -1 is
    // kept for ALL. The upper limit of 1e6 is tested before the conversion, so the value fits in
    // int32_t.
    if (n.is_word("ALL")) r->levels = -1;
    else if (n.kind == TokenKind::number && n.integer && n.number >= 1 && n.number <= 1e6) r->levels = int32_t(n.number) - 1;
    else return fail(s, n, "LEVELS= takes ALL or a whole number from 1, not \"" + shown(n) + "\".");
  } else {
    return fail(s, t, "Option \"" + shown(t) + "\" of the REPLAY statement is not known.");
  }
  return true;
}
}  // namespace

void skip_statement(ProcState& s) {
  while (!is_end(s.tokens->peek())) s.tokens->next();
  // The end of the statement is taken too, so that the next read begins on a new statement.
  if (s.tokens->peek().ends_statement()) s.tokens->next();
}

// Options may come in any order. The loop takes the end of the statement itself through next(), so
// a successful return needs no skip_statement.
bool parse_doc(ProcState& s, DocOptions* out) {
  for (;;) {
    const Token& t = s.tokens->next();
    if (is_end(t)) return true;
    const std::string word = t.kind == TokenKind::word ? t.upper() : std::string();
    if (word == "CLOSE") {
      out->close = true;
    } else if (word == "NAME") {
      if (!expect(s, "=")) return false;
      // Noted before the name is taken, so that a later message about the document can point at
      // it.
      out->position = s.tokens->peek().position;
      if (!document_name(s, &out->name)) return false;
      // Without a parenthesis the mode stays as the caller set it and mode_given is untouched,
      // which tells an explicit mode from a default.
      if (!s.tokens->peek().is_special("(")) continue;
      s.tokens->next();
      const Token& mode = s.tokens->next();
      const std::string m = mode.upper();
      if (m == "READ") out->mode = 1;
      else if (m == "WRITE") out->mode = 2;
      else if (m == "UPDATE") out->mode = 10;
      else return fail(s, mode, "Expected READ, WRITE or UPDATE but found \"" + shown(mode) + "\".");
      out->mode_given = true;
      if (!expect(s, ")")) return false;
    } else if (word == "LABEL") {
      if (!expect(s, "=")) return false;
      const Token& label = s.tokens->next();
      if (label.kind != TokenKind::string) return fail(s, label, "LABEL= takes a quoted text.");
      out->label = label.text;
    } else {
      return fail(s, t, "Option \"" + shown(t) + "\" of the DOCUMENT statement is not known.");
    }
  }
}

// No elements at all is accepted and leaves the list empty.
bool parse_replay(ProcState& s, ReplayRequest* out) {
  while (!is_end(s.tokens->peek()) && !s.tokens->peek().is_special("/")) {
    PathElement e;
    if (!path_element(s, &e)) return false;
    out->elements.push_back(std::move(e));
    // The comma is optional: "a, b" and "a b" both give two elements.
    if (s.tokens->peek().is_special(",")) s.tokens->next();
  }
  if (s.tokens->peek().is_special("/")) {
    s.tokens->next();
    // A slash with no options after it is accepted as well.
    while (!is_end(s.tokens->peek()))
      if (!replay_option(s, out)) return false;
  }
  skip_statement(s);
  return true;
}

}  // namespace docproc
