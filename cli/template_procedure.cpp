// PROC TEMPLATE; ... RUN;  the template procedure. The statements of the step
// go to the template procedure module (quvtempl), which reads them from the
// step's tokenizer; its exit code decides whether the step failed.
#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/step.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/services/procedure_frame.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

bool template_procedure(StatementContext& context, Step& step) {
  const Token& after = context.tokens.next();
  if (after.kind != TokenKind::end && !after.ends_statement()) {
    context.error_at(after.position, texts::template_takes_no_options());
    step.skip();
    return false;
  }
  // The main module exports its services when its root class is first built.
  ClassRecord* root = nullptr;
  if (failed(host_find_class("yol", "yol", &root)) || !yolv::yoltini(host_current_context())) {
    context.error(texts::output_system_not_started());
    step.skip();
    return false;
  }
  // What the template compiler places in the program names this file.
  host_set_procedure_source(context.run.file());
  const int32_t code = host_run_procedure("quvtempl", &step.tokens());
  step.skip();
  return code == 0;
}
