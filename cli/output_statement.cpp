// YOL ...;  the output statement. The command reads its leading word; the rest
// goes to the session's statement object, which parses and carries it out.
#include "cli/global_statements.h"
#include "cli/texts.h"
#include "host/classes.h"
#include "host/methods.h"
#include "host/tasks.h"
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
  Status s = send(block->statement, sel::parse, item_ptr(0, &control), item_ptr(0, &context.tokens));
  return !failed(s) && control.state != parse_state::failed && control.state != parse_state::stop;
}
