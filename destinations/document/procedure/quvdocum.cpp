// The entry of the document procedure: start-up, the step's statements one
// by one (each run when it has been read), and the end (the current document
// released, the exit code: 0, or 1012 when a statement failed).
#include "destinations/document/procedure/quvdocum.h"

#include <string>

#include "destinations/document/procedure/proc_state.h"
#include "dsup/class_roster.h"
#include "host/log.h"
#include "host/procedure_frame.h"
#include "host/tokens.h"

namespace docproc {
namespace {
constexpr int32_t kFailed = 1012;

// Runs one statement whose keyword has been read. A failure of its work is
// logged; the next statement runs all the same.
void run_statement(ProcState& s, const Token& keyword) {
  const std::string word = keyword.upper();
  const int32_t position = keyword.position;
  const int32_t errors_before = s.errors;
  Status st = 0;
  if (word == "DOCUMENT" || word == "DOC") {
    DocOptions o;
    if (!parse_doc(s, &o)) return;
    st = run_doc(s, o);
  } else if (word == "REPLAY") {
    ReplayRequest r;
    r.position = position;
    if (!parse_replay(s, &r)) return;
    st = run_replay(s, r);
  } else {
    error_at(s, position, "Statement \"" + keyword.text + "\" is not known to the DOCUMENT procedure.");
    skip_statement(s);
    return;
  }
  if (failed(st)) {
    if (s.errors == errors_before) xprrlog(0, st);  // not told already
    ++s.errors;
  }
}

int32_t run() {
  xinit();
  ProcState s;
  const int32_t errors_before = host_log_error_count();
  s.tokens = xtanch()->tokenizer;
  if (!s.tokens) return kFailed;
  s.tokens->save_settings();
  s.tokens->set_option(tokopt::name_literals, 1);
  for (;;) {
    const Token& t = s.tokens->next();
    if (t.kind == TokenKind::end) break;
    if (t.ends_statement()) continue;
    if (t.kind != TokenKind::word) {
      error_at(s, t.position, "A statement cannot begin with \"" + t.text + "\".");
      skip_statement(s);
      continue;
    }
    const Token keyword = t;
    run_statement(s, keyword);
  }
  s.tokens->restore_settings();
  drop_current(s);
  // An entry or path the replay could not send is an ERROR of the step too.
  return s.errors > 0 || host_log_error_count() > errors_before ? kFailed : 0;
}
}  // namespace
}  // namespace docproc

// The module registers no class: every class request is answered "not found".
Status quvdocum(int32_t flag, ClassRequest** request) {
  if (flag == proc_flag::run) {
    xexit(docproc::run());
    return 0;
  }
  return dsup_class_lookup(std::span<const ClassEntry>(), flag, request, "QUVDOCUM");
}
