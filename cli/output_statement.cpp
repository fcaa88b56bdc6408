// YOL ...;  the output statement. The command reads its leading word; the rest
// goes to the session's statement object, which parses and carries it out.
#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "yol/include/yol_services.h"

bool output_statement(StatementContext& context) {
  // The main module exports its services when its root class is first built.
  ClassRecord* root = nullptr;
  SessionControlBlock* block = nullptr;
  if (!failed(host_find_class("yol", "yol", &root))) block = yolv::yoltini(host_current_context());
  if (!block || !block->statement) {
    context.error(texts::output_system_not_started());
    return false;
  }
  ParseControl control{};
  const int32_t errors_before = host_log_error_count();
  Status s = send(block->statement, sel::parse, item_ptr(0, &control), item_ptr(0, &context.tokens));
  const bool ran = !failed(s) && control.state != parse_state::failed && control.state != parse_state::stop;
  // A request the server refuses may leave only a diagnostic: the user still
  // learns which statement failed.
  if (!ran && host_log_error_count() == errors_before) context.error(texts::output_statement_refused());
  return ran;
}
