// PROC MEMBERS LIBRARY=lib; LABEL member='text'; RENAME member=new; DELETE
// member ...; RUN;  changes the members of one library as its engine allows:
// a library of stored tables (engine QUVEDOC) takes all three, and its
// document changes with them. Each change is noted in the log; one that fails
// is an ERROR naming the library and member, and the step goes on.
#include <algorithm>
#include <cstring>
#include <string>

#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/step.h"
#include "host/stores/libraries.h"
#include "host/core/log.h"

namespace {
bool at_end(const Token& t) { return t.kind == TokenKind::end || t.ends_statement(); }

struct MembersStep {
  ProgramRun& run;
  std::string library;  // upper case
  bool ok = true;

  void error(int32_t position, std::string_view text) {
    run.error(position, text);
    ok = false;
  }
  bool member(const Token& name, MemberDescriptor* out) {
    if (name.kind == TokenKind::word && !failed(host_member_descriptor(library, name.text, "DATA", out))) return true;
    error(name.position, "A member name of the library " + library + " is expected, not " + name.text + ".");
    return false;
  }
  // The change's status: a note on success, else an ERROR naming the member.
  void outcome(int32_t position, Status s, const Token& name, std::string_view done) {
    const std::string shown = library + "." + name.text;
    if (s == 0) return host_log_note("The member " + shown + " was " + std::string(done) + ".");
    if (s == lib_st::member_absent) s = lib_st::no_member;
    const std::string why = s == lib_st::not_writable ? "the library " + library + " is read-only." : host_status_text(s);
    error(position, "The member " + shown + " was not " + std::string(done) + ": " + why);
  }
};

// DELETE member ...;
void delete_statement(MembersStep& m, Tokenizer& tokens) {
  for (Token name = tokens.next(); !at_end(name); name = tokens.next()) {
    MemberDescriptor d{};
    if (m.member(name, &d)) m.outcome(name.position, xddel2(&d), name, "deleted");
  }
}

// RENAME member=new ...;
void rename_statement(MembersStep& m, Tokenizer& tokens) {
  for (Token name = tokens.next(); !at_end(name); name = tokens.next()) {
    MemberDescriptor from{}, to{};
    if (!m.member(name, &from)) return;
    if (!tokens.next().is_special("=")) return m.error(name.position, "RENAME needs member=new name.");
    const Token target = tokens.next();
    if (!m.member(target, &to)) return;
    m.outcome(name.position, xdren2(&from, &to), name, "renamed to " + target.text);
  }
}

// LABEL member='text' ...;
void label_statement(MembersStep& m, Tokenizer& tokens) {
  for (Token name = tokens.next(); !at_end(name); name = tokens.next()) {
    MemberDescriptor d{};
    if (!m.member(name, &d)) return;
    const Token equals = tokens.next();
    const Token text = tokens.next();
    if (!equals.is_special("=") || text.kind != TokenKind::string)
      return m.error(name.position, "LABEL needs member='label'.");
    m.outcome(name.position, host_member_label(&d, text.text), name, "labelled");
  }
}

void member_statement(MembersStep& m, const Statement& statement) {
  Tokenizer tokens(statement.text, statement.position);
  const std::string word = tokens.next().upper();
  if (word == "DELETE") return delete_statement(m, tokens);
  if (word == "RENAME") return rename_statement(m, tokens);
  if (word == "LABEL") return label_statement(m, tokens);
  m.error(statement.position, "Statement " + statement.first + " is not known in PROC MEMBERS.");
}

// LIBRARY=name (or LIB=name): the library, which must be assigned.
bool library_option(StatementContext& context, std::string* library) {
  const Token key = context.tokens.next();
  const std::string word = key.upper();
  if ((word != "LIBRARY" && word != "LIB") || !context.tokens.next().is_special("=")) {
    context.error("PROC MEMBERS needs LIBRARY=name.");
    return false;
  }
  const Token name = context.tokens.next();
  LibraryInfo info{};
  std::memset(info.name, ' ', sizeof info.name);
  std::memcpy(info.name, name.text.data(), std::min(name.text.size(), sizeof info.name));
  if (name.kind != TokenKind::word || name.text.size() > sizeof info.name || failed(xhlinf2(&info))) {
    context.error_at(name.position, "The library " + name.text + " is not assigned.");
    return false;
  }
  *library = name.upper();
  if (!at_end(context.tokens.next())) {
    context.error("PROC MEMBERS takes LIBRARY=name only.");
    return false;
  }
  return true;
}
}  // namespace

bool members_procedure(StatementContext& context, Step& step) {
  MembersStep m{context.run, {}};
  if (!library_option(context, &m.library)) {
    step.skip();
    return false;
  }
  Statement statement;
  while (step.next(&statement)) {
    if (statement.first.empty() || statement.first == ";") continue;
    member_statement(m, statement);
  }
  return m.ok;
}
