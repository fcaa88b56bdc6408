// The entry of the document procedure: start-up, the step's statements parsed
// by the procedure's grammar and run group by group (a group ends at RUN;,
// QUIT; or the end of the step), and the end: the current document released,
// the exit code (0; 4 after warnings; 1012 when a statement failed; 1016 when
// memory ran out).
#include "destinations/document/procedure/quvdocum.h"

#include "destinations/document/procedure/proc_state.h"
#include "dsup/class_roster.h"
#include "host/core/log.h"
#include "host/services/procedure_frame.h"
#include "host/parsing/tokens.h"
#include "yol/include/parser_driver.h"
#include "yol/include/yol_services.h"

namespace docproc {
namespace {
// Name literals ('text'n) are read as names.
constexpr int16_t kParseOptions[2] = {tokopt::name_literals, 1};
constexpr int32_t kNoEndWord = -1;

int32_t run() {
  xinit();
  ProcState s;
  s.tokens = xtanch()->tokenizer;
  const Grammar* grammar = docpg();
  if (!s.tokens || !grammar) return exitcode::failed;
  run_statements(s);
  drop_current(s);
  return exit_code(s);
}
}  // namespace

void run_statements(ProcState& s) {
  ParseControl control{};
  parse_grammar descriptor{};
  descriptor.grammar = docpg();
  if (!descriptor.grammar) {
    ++s.failures;
    return;
  }
  yolv::yolprse(nullptr, s.tokens, &descriptor, docsem, nullptr, &s, nullptr, 2, kParseOptions, kNoEndWord, nullptr,
                0, &control, 1);
  // The end of the step ends the last group.
  close_group_statements(s);
  interpret(s);
}

}  // namespace docproc

// The module registers no class: every class request is answered "not found".
Status quvdocum(int32_t flag, ClassRequest** request) {
  if (flag == proc_flag::run) {
    xexit(docproc::run());
    return 0;
  }
  return dsup_class_lookup(std::span<const ClassEntry>(), flag, request, "QUVDOCUM");
}
