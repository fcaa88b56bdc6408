// PROC DOCUMENT NAME=...; REPLAY ...; RUN;  the document procedure. Its
// statements go to the document procedure module (quvdocum): the PROC
// statement's own options are its first statement (DOCUMENT NAME=...), the
// body's statements follow. RUN; ends a group of statements and the procedure
// reads on, until QUIT;, a global statement or the next step. The module's
// exit code decides whether the step failed (4, warnings only, does not).
#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/step.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/services/procedure_frame.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

bool document_procedure(StatementContext& context, Step& step) {
  ClassRecord* root = nullptr;
  if (failed(host_find_class("yol", "yol", &root)) || !yolv::yoltini(host_current_context())) {
    context.error(texts::output_system_not_started());
    step.skip();
    return false;
  }
  // The procedure reads "DOCUMENT <options>;" and then the body, statement by
  // statement, each at its place in the program.
  const Token& name = context.tokens.current();
  const std::string_view text(context.statement.text);
  Tokenizer tokens(text.substr(name.offset), name.position);
  tokens.set_feed([&step](std::string* more, int32_t* position) {
    Statement statement;
    if (!step.next(&statement)) return FeedResult::end_of_step;
    *more = statement.text;
    *position = statement.position;
    return FeedResult::text;
  });
  step.keep_run_groups();
  host_set_procedure_source(context.run.file());
  const int32_t code = host_run_procedure("quvdocum", &tokens);
  step.skip();
  return code == 0 || code == 4;
}
