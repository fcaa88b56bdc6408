// The entry of the template procedure: start-up, one parse over every
// statement of the step, and the end (the path restored, the exit code).
#include "templates/quvtempl.h"

#include <string>

#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/core/messages.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/services/procedure_frame.h"
#include "host/core/tasks.h"
#include "dsup/class_roster.h"
#include "templates/proc_state.h"
#include "yol/include/control_blocks.h"
#include "yol/include/yol_services.h"

namespace tmpl {
Status tmpl_lines_setup(ClassRequest* request);

namespace {
constexpr uint32_t kProcedureTraceBit = 0x8000u;
// The procedure's own statements: name literals and words as written.
constexpr int16_t kProcedureOptions[4] = {3, 1, 27, 1};

// Steps 8 to 14: messages, the path put back, the exit code.
int32_t finish(TemplateProcState& s, SessionControlBlock* block) {
  raise(s, s.control->state);
  if (s.current) {
    // The step ended inside a definition: nothing of it is stored.
    s.worst = std::max(s.worst, 2);
    xpmlog(kProcMessages, 10);
    host_delete(s.current);
    s.current = nullptr;
  }
  if (s.worst != 0) xpmlog(kProcMessages, s.worst + 6);
  block->trace_mask &= ~kProcedureTraceBit;
  int32_t code = s.worst > 1 || s.failures > 1 ? 1012 : 0;
  if (s.stored) {
    if (Status st = send(s.path_manager, sel::clear, item_i32(attr::clear_first, 0)); failed(st)) {
      xprrlog(0, st);
      code = 1012;
    }
  }
  if (s.path_pushed) {
    if (Status st = send(s.path_manager, sel::previous); failed(st)) {
      xprrlog(0, st);
      code = 1012;
    }
  }
  set_macro_var(s);
  drop_test_data(s);
  if (s.manager) {
    if (Status st = host_delete(s.manager); failed(st)) {
      xprrlog(0, st);
      code = 1012;
    }
  }
  if (s.pool) xmpoold(s.pool);
  s.pool = nullptr;
  for (int32_t i = 0; i < 2; ++i)
    if (s.file_assigned[i]) xxrdasg(s.file_ref[i]);
  return code;
}

// The output manager of the run: LIST's tables and TEST's output go through
// it. It answers the task's string manager.
Status make_manager(TemplateProcState& s) {
  Object* factory = xobinit(host_current_context());
  if (!factory) return st::bad_item;
  AttributeItem items[4] = {item_text(attr::class_package, "yol"), item_text(attr::class_name, "manager"),
                            item_obj_out(attr::result_object), item_obj_out(attr::string_manager_out)};
  const Status st = send(factory, sel::new_inst, std::span(items));
  if (failed(st)) return st;
  s.manager = items[2].v.obj;
  if (items[3].type == ty::object && items[3].v.obj) s.strings = items[3].v.obj;
  return s.manager ? 0 : st::bad_item;
}

int32_t run() {
  xinit();
  ParseControl control{};
  TemplateProcState s;
  s.control = &control;
  SessionControlBlock* block = yolv::yoltini(host_current_context());
  if (!block) {
    xpmlog(kProcMessages, 4);
    return 1012;
  }
  s.server = block->server.object;
  s.path_manager = block->path_manager;
  if (!s.path_manager) {
    xpmlog(kProcMessages, 3);
    return 1012;
  }
  control.path_manager = s.path_manager;
  s.strings = yolv::yolgsm();
  s.tokens = xtanch()->tokenizer;
  const Grammar* grammar = tmplgrm();
  if (!grammar || !s.tokens) return grammar ? 1012 : 1016;
  if (Status st = make_manager(s); failed(st)) {
    xprrlog(0, st);
    return 1012;
  }
  block->trace_mask |= kProcedureTraceBit;
  set_macro_var(s);
  parse_grammar descriptor{};
  descriptor.grammar = grammar;
  yolv::yolprse(nullptr, s.tokens, &descriptor, tmplsem, nullptr, &s, nullptr, 4, kProcedureOptions, -1, nullptr, 0,
                &control, 1);
  return finish(s, block);
}
}  // namespace
}  // namespace tmpl

Status quvtempl(int32_t flag, ClassRequest** request) {
  if (flag == 0) {
    host_catalog_route("TMPLPROC", "", "quvtempl");
    return 0;
  }
  if (flag == proc_flag::run) {
    xexit(tmpl::run());
    return 0;
  }
  static constexpr ClassEntry kClasses[] = {{"tmplproc", "lines", tmpl::tmpl_lines_setup}};
  return dsup_class_lookup(kClasses, flag, request, "QUVTEMPL");
}
