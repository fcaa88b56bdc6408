// The procedure's semantic callback: names, store names, options, and the
// dispatch of each statement's execution.
#include <algorithm>
#include <cctype>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/tasks.h"
#include "templates/proc_state.h"

namespace tmpl {
namespace {
// Receives the grammar's numbered actions one by one, keeps what they read in TemplateProcState,
// and runs a statement when its execute code arrives. tmplsem finds the state through the
// descriptor and sends kind 1 to end_of_statement; other kinds go to action, unless the statement
// has a syntax error. Name levels collect in s.building and move from there to first_name,
// second_name or library and member, which the executing functions then read. end_of_statement
// puts these values back to their defaults unless s.keep is set.
std::string joined(const std::vector<std::string>& levels) {
  std::string out;
  for (const std::string& l : levels) out += (out.empty() ? "" : ".") + l;
  return out;
}

// Action 3: the name read becomes the store: member, or libref.member.
void store_name(TemplateProcState& s) {
  // Both are cleared first, so a refused name leaves member empty, which add_store, list_templates
  // and source_templates read as no store.
  s.library.clear();
  s.member.clear();
  const std::vector<std::string> levels = std::move(s.building);
  s.building.clear();
  // One level is a member and leaves library empty: `a.b` gives A and B, while `a.b.c` or no level
  // at all is refused.
  const bool ok = (levels.size() == 1 && levels[0].size() <= kMemberLength) ||
                  (levels.size() == 2 && levels[0].size() <= kLibraryLength && levels[1].size() <= kMemberLength);
  if (ok) {
    s.member = upper(levels.back());
    if (levels.size() == 2) s.library = upper(levels[0]);
  } else {
    xpmlog(kProcMessages, s.store_message, {s.statement_word, upper(joined(levels))});
    raise(s, 2);
  }
}

// Action 5: the access after STORE= name; the lookahead may be "(".
void store_access(TemplateProcState& s, const Token* token) {
  s.access = access::update;
  if (!token || !token->is_special("(")) return;
  // The word behind the "(" is peeked at, because the grammar matches it after this action. Its
  // first letter decides: `(READ)` gives read, and a word starting with neither R nor W gives
  // update.
  const Token* word = xttkpk(s.tokens, 1);
  const char first = word && !word->text.empty() ? static_cast<char>(std::toupper(static_cast<unsigned char>(word->text[0]))) : 0;
  s.access = first == 'R' ? access::read : first == 'W' ? access::write : access::update;
}

// Action 6: FILE=, IMPORT_STRINGS$= (1) or EXPORT_STRINGS$= (2). A quoted
// path gets a fileref of its own, assigned under the fileref rules; a name is
// a fileref.
void file_value(TemplateProcState& s, int16_t which) {
  // FILE= and IMPORT_STRINGS= share slot 0, EXPORT_STRINGS= has slot 1; list_templates opens them
  // as input and output in that order.
  const int32_t i = which == 2 ? 1 : 0;
  const Token& value = s.tokens->current();
  std::fill(std::begin(s.file_ref[i]), std::end(s.file_ref[i]), ' ');
  if (value.kind == TokenKind::string) {
    const Status st = xxrasgn(s.file_ref[i], value.text);
    if (failed(st)) {
      log_failure(s, st);
      std::fill(std::begin(s.file_ref[i]), std::end(s.file_ref[i]), ' ');
      return;
    }
    // Marks the fileref for release by end_of_statement; one named by the user stays unmarked and
    // so stays assigned.
    s.file_assigned[i] = true;
    return;
  }
  const std::string ref = upper(value.text).substr(0, 8);
  std::copy(ref.begin(), ref.end(), s.file_ref[i]);
}

// Has to run before the store name is read, as store_name builds its error message from both
// values.
void statement_word(TemplateProcState& s, const char* word, int32_t message) {
  s.statement_word = word;
  s.store_message = message;
}

void sort_option(TemplateProcState& s, int16_t which) {
  // Codes 0 and 1 set the direction and are handled first, so the two leading zeros just keep the
  // indexes aligned: SORT=TYPE sends 4 and picks kKeys[4].
  static constexpr int32_t kKeys[] = {0, 0, sortkey::size, sortkey::created, sortkey::type, sortkey::link,
                                      sortkey::label, sortkey::path};
  if (which == 0) s.descending = false;
  else if (which == 1) s.descending = true;
  else if (which < 8) s.sort_key = kKeys[which];
}

void statistics_option(TemplateProcState& s, int16_t which) {
  // Codes add up as bits until the statement ends: STATS=(SIZE,CREATED) sends 2 and 3, giving 4 |
  // 8 = 12, and ALL sends -1 for the low 16 bits.
  s.statistics |= which < 0 ? 0xFFFF : 1 << which;
}

Status execute(TemplateProcState& s, int16_t code) {
  switch (code) {
    case 10: return link_template(s);
    case 13: return delete_template(s);
    case 16: return define_template(s);
    case 18: return edit_template(s);
    case 19: return end_definition(s);
    case 27: return list_templates(s);
    case 31: return source_templates(s);
    default: return 0;
  }
}

Status action(TemplateProcState& s, const Token* token, const ActionRecord* a) {
  const int16_t v = a->value(0);
  switch (a->kind) {
    case 2:
      if (v == 0) s.building.clear();
      else s.building.push_back(s.tokens->current().text);
      return 0;
    case 3: store_name(s); return 0;
    case 4: s.store_given = true; return 0;
    case 5: store_access(s, token); return 0;
    case 6: file_value(s, v); return 0;
    case 7: s.follow = v != 0; return 0;
    case 8: statement_word(s, "LINK", 15); return 0;
    case 12: statement_word(s, "DELETE", 15); return 0;
    case 14: statement_word(s, "DEFINE", 15); return 0;
    case 17: statement_word(s, "EDIT", 15); return 0;
    case 22: statement_word(s, "TEST", 15); return 0;
    case 26: statement_word(s, "LIST", 15); return 0;
    case 30: statement_word(s, "SOURCE", 15); return 0;
    case 21: statement_word(s, "PATH", 16); return 0;
    case 9:
      (v == 2 ? s.second_name : s.first_name) = joined(s.building);
      s.building.clear();
      return 0;
    case 11: s.notes = s.tokens->current().text.substr(0, kNotesLength); return 0;
    case 15: s.class_word = s.tokens->current().text.substr(0, kWordLength); return 0;
    case 20: return path_action(s, token, v);
    case 23:
    case 24:
    case 25: return test_action(s, *a);
    case 28: sort_option(s, v); return 0;
    case 29: statistics_option(s, v); return 0;
    default: return execute(s, a->kind);
  }
}
}  // namespace

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return out;
}

std::string file_ref_text(const char ref[8]) {
  std::string out(ref, 8);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

void raise(TemplateProcState& s, int32_t severity) { s.failures = std::max(s.failures, severity); }

void log_failure(TemplateProcState& s, Status status) {
  xprrlog(0, status);
  raise(s, 2);
}

TemplateProcState* state_of(parse_grammar* descriptor) {
  auto* context = descriptor ? static_cast<SemanticContext*>(descriptor->semantic_context) : nullptr;
  return context ? static_cast<TemplateProcState*>(context->user) : nullptr;
}

// Action 1: the end of every statement. A definition (DEFINE or EDIT) stays
// open over its statements up to END.
void end_of_statement(TemplateProcState& s) {
  // keep covers one statement end and is cleared here, so it must be set again for the definition
  // to survive the next statement too.
  if (s.keep) {
    s.keep = false;
    return;
  }
  // The definition goes, and everything it made with the work pool.
  if (s.current) host_delete(s.current);
  drop_test_data(s);
  // Comes after the two calls above, so that neither meets memory already given back if it lies in
  // the pool.
  if (s.pool) xmpoold(s.pool);
  s.pool = nullptr;
  s.pool_used = false;
  // A statement that failed counts for the step, not for the next definition.
  raise(s, s.control->state);
  // Must follow raise: clearing first would lose the failure.
  s.control->state = parse_state::ok;
  for (int32_t i = 0; i < 2; ++i) {
    if (s.file_assigned[i]) xxrdasg(s.file_ref[i]);
    s.file_assigned[i] = false;
    std::fill(std::begin(s.file_ref[i]), std::end(s.file_ref[i]), ' ');
  }
  s.current = nullptr;
  s.building.clear();
  s.first_name.clear();
  s.second_name.clear();
  s.library.clear();
  s.member.clear();
  s.notes.clear();
  // From here on the values are what a statement gets when it leaves an option out: LIST sorts by
  // path ascending, SOURCE follows links.
  s.statistics = 0;
  s.descending = false;
  s.sort_key = sortkey::path;
  s.follow = true;
  s.access = access::read;
  s.store_given = false;
  s.path_mode = pathmode::none;
  s.path_replace = true;
}

Status tmplsem(parse_grammar* descriptor, const Token* token, const ActionRecord* a) {
  TemplateProcState* s = state_of(descriptor);
  if (!s || !a) return 0;
  if (a->kind == 1) {
    // The actions after a syntax error were skipped, so this is where the statement counts as a
    // failure of severity 2.
    if (descriptor->status) raise(*s, 2);
    end_of_statement(*s);
    return 0;
  }
  // A statement with a syntax error runs none of its actions.
  if (descriptor->status) return 0;
  return action(*s, token, a);
}

}  // namespace tmpl
