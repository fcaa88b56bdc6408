// PROC YOLTEST; CASE name ...; RUN;  the host's test driver. It makes one
// TEST.YOLTEST object for the step (the class comes from the self-test
// module through the catalog) and hands each CASE name to its `test_case`,
// in order. What a case finds is the module's own business: an unknown name
// is its note, not an error of the step.
#include "cli/global_statements.h"
#include "cli/program_run.h"
#include "cli/step.h"
#include "cli/texts.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"

namespace {
// The main module's root class exports the services the cases use; the
// session itself starts when a case first needs it.
Status start_test_object(Object** test) {
  ClassRecord* root = nullptr;
  Status s = host_find_class("yol", "yol", &root);
  if (!failed(s)) s = host_new_inst("test", "yoltest", test, nullptr);
  return s;
}

// A step is one procedure for the output system: it holds the task's output
// manager from its first case to its end, so the cases' outputs share one
// procedure level, its titles are sent once, and a selection lasts the step.
// Each case's own manager request counts one more user of the same manager.
Object* hold_manager() {
  Object* factory = xobinit(host_current_context());
  if (!factory) return nullptr;
  AttributeItem items[] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                           item_obj_out(attr::result_object)};
  if (failed(send(factory, sel::new_inst, std::span<AttributeItem>(items)))) return nullptr;
  return items[2].v.obj;
}

// The names of one CASE statement, each checked before any is run: a
// statement with a bad name runs none of its cases.
bool case_names(ProgramRun& run, Tokenizer& tokens, std::vector<std::string>* names) {
  for (;;) {
    const Token& t = tokens.next();
    if (t.kind == TokenKind::end || t.ends_statement()) return true;
    if (t.kind != TokenKind::word) {
      run.error(t.position, texts::yoltest_bad_case_name(tokens.source(t.offset, t.offset + t.length)));
      return false;
    }
    names->push_back(t.text);
  }
}

void run_case(Object* test, std::string_view name) {
  send(test, sel::test_case, item_text(0, name));
}
}  // namespace

bool yoltest_procedure(StatementContext& context, Step& step) {
  const Token& after = context.tokens.next();
  bool ok = true;
  if (after.kind != TokenKind::end && !after.ends_statement()) {
    context.error_at(after.position, texts::yoltest_takes_no_options());
    ok = false;
  }
  Object* test = nullptr;
  const Status started = start_test_object(&test);
  if (failed(started)) {
    context.error(texts::yoltest_not_started(started));
    return false;
  }
  Object* manager = hold_manager();
  bool any_case = false;
  Statement statement;
  while (step.next(&statement)) {
    if (statement.first.empty() || statement.first == ";") continue;
    if (statement.word != "CASE") {
      context.run.error(statement.position, texts::yoltest_unknown_statement(statement.first));
      ok = false;
      continue;
    }
    any_case = true;
    Tokenizer tokens(statement.text, statement.position);
    tokens.next();
    std::vector<std::string> names;
    if (!case_names(context.run, tokens, &names)) {
      ok = false;
      continue;
    }
    for (const std::string& name : names) run_case(test, name);
  }
  if (!any_case && !context.run.stopped()) {
    context.error(texts::yoltest_no_case());
    ok = false;
  }
  if (manager) host_delete(manager);
  host_delete(test);
  return ok;
}
