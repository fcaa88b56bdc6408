// libFuzzer target for the output statement's grammar and actions: the input
// is the text of a statement after its leading word, parsed by the session's
// statement object (see fuzz/entries/statement_inputs.h). Run it over its
// seeds:
//   statement_grammar_fuzz NEW_INPUTS_DIR fuzz/corpus/statement_grammar
#include <stdlib.h>

#include <cstdio>

#include "fuzz/entries/statement_inputs.h"
#include "host/core/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static StatementSession* session = [] {
    host_log_set_stream(std::fopen("/dev/null", "w"));
    // Template stores a PATH statement names are made in a folder of the run's own.
    static char user[] = "/tmp/yol-statementfuzz-XXXXXX";
    if (!mkdtemp(user)) __builtin_trap();
    setenv("YOL_USER", user, 1);
    auto* s = new StatementSession;
    if (!s->ok()) __builtin_trap();
    return s;
  }();
  session->run(data, size);
  return 0;
}
