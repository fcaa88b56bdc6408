// The allocation-failure loop over YOL.MANAGER and YOL.OUTPUT: a manager's
// whole life with one output object (a table made through it, added, filled,
// ended), and an output object on its own with notes (see
// support/failure_loop.h). add_output and end_output answer a failure with 0
// after logging it, so the manager's row absorbs failures; its end releases
// whatever an interrupted output left. The manager's graphs go through the
// loop on the real graph document: tests/destinations/document/graph_loop_test.cpp.
#include <string_view>

#include "host/core/narrowing.h"
#include "host/services/print.h"
#include "support/failure_loop.h"
#include "tests/yol/output/manager_fixture.h"

using namespace testing_support;
using namespace testing_support::routing;

namespace {

struct ManagerEnv {
  ManagerEnv() {
    host_register_module("quvyol", quvyol);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_recording_adapter("HTML");
    block = yoltini(nullptr);
    EXPECT_NE(block, nullptr);
    host_set_procedure_name(session->context, "LOOP");
    AttributeItem id = item_i64(attr::dest_id, 0);
    EXPECT_EQ(send(block->server.object, sel::presentation, item_text(attr::keyword, "HTML"), id), 0);
    EXPECT_NE(yolilcb(session->context, tcbkind::procedure), nullptr);  // the task's block and string store
  }
  ~ManagerEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  ManagerEnv(const ManagerEnv&) = delete;
  ManagerEnv& operator=(const ManagerEnv&) = delete;

  Session* session = nullptr;
  SessionControlBlock* block = nullptr;
};

AttributeItem name_item(Object* strings, std::string_view text) {
  AttributeItem it = item_of(attr::name, ty::handle);
  it.v.ptr = yolstxt(strings, text.data(), size32(text.size()));
  return it;
}

Status output_through_manager(Object* m, Object* strings) {
  AttributeItem make[] = {item_text(0, "yol"), item_text(0, "data"), item_obj_out(0), item_i32(attr::separator, 0),
                          name_item(strings, "Loop")};
  Status s = send(m, sel::new_inst, std::span<AttributeItem>(make));
  if (failed(s)) return s;
  Object* table = make[2].v.obj;
  ObjectRef alive{};
  obj_ref_link(&alive, table);
  s = send(table, sel::new_col, name_item(strings, "x"), item_i32(attr::value_type, 1));
  if (!failed(s)) s = send(table, sel::odo_init);
  AttributeItem add[] = {item_obj_out(0), item_obj(0, table), item_text(attr::first_notes, "A note")};
  if (!failed(s)) s = send(m, sel::add_output, std::span<AttributeItem>(add));
  if (!failed(s)) s = send(table, sel::put);
  if (!failed(s)) s = send(table, sel::term);
  if (!failed(s) && add[0].v.obj) s = send(m, sel::end_output, item_obj(0, add[0].v.obj));
  if (Object* left = alive.object) {
    obj_ref_unlink(&alive);
    host_delete(left);
  }
  return s;
}

Status manager_life(ManagerEnv& e) {
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = send(m, sel::set_title, item_obj_out(0), item_i32(attr::separator, 0), item_text(attr::text, "A title"));
  // The manager's end takes the task's string store with it: the next one is new.
  TaskControlBlock* task = yolilcb(e.session->context, tcbkind::procedure);
  if (!failed(s) && !task) s = st::out_of_memory;
  if (!failed(s)) s = output_through_manager(m, task->string_manager);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  return s;
}

Status output_alone(ManagerEnv& e) {
  Object* strings = yolilcb(e.session->context, tcbkind::procedure)->string_manager;
  return object_life("yol", "output", {item_obj(attr::string_manager, strings)}, [strings](Object* output) {
    Status s = send(output, sel::set_attrs, name_item(strings, "Alone"));
    if (!failed(s)) s = send(output, sel::add_note, item_text(attr::first_notes, "one"), item_text(attr::second_notes, "two"));
    OutputInterface out{};
    if (!failed(s)) s = send(output, sel::add_output, item_ptr(0, &out));
    return s;
  });
}

// The group level under the manager's current parent, by name; empty when
// there is none.
std::string_view current_level(Object* m) {
  const OutputPathNode* n = manager_data(m)->current_parent;
  return n ? std::string_view(output_path_name(n), static_cast<size_t>(n->name_length)) : std::string_view();
}

// Two by-groups (a by-group output object, levels ByGroup1 then ByGroup2),
// their end, two run groups and a cast. The requests log a failure and answer
// 0, so each step checks what it made unless a failure was raised.
Status by_groups(Object* m) {
  const auto start = [m](std::string_view line) {
    return send(m, sel::bygroup, item_text(attr::label, line), item_i32(0, 1));
  };
  const auto whole = [](bool made) { return made || !host_step_conditions().empty() ? Status{0} : st::out_of_memory; };
  Status s = start("A=x B=3");
  if (!failed(s)) s = whole(current_level(m) == "ByGroup1" && manager_data(m)->by_state.by_output);
  if (!failed(s)) s = start("A=y B=4");
  if (!failed(s)) s = whole(current_level(m) == "ByGroup2");
  if (!failed(s)) s = send(m, sel::bygroup, item_text(attr::label, ""), item_i32(0, 0));
  if (!failed(s)) s = whole(manager_data(m)->by_state.by_output == nullptr);
  if (!failed(s)) s = send(m, sel::group);
  if (!failed(s)) s = send(m, sel::group);
  if (!failed(s)) s = whole(current_level(m) == "RUN");
  if (!failed(s)) s = send(m, sel::bycast, item_i32(0, 1));
  return s;
}

Status by_groups_life(ManagerEnv&) {
  host_step_conditions_clear();
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = by_groups(m);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  return s;
}

// A listing captured between batch start and end, and a graphics segment.
// Printed lines that fail to be captured are logged by the printer; after the
// manager's end no capture is left attached to a freed manager.
Status batch_life(ManagerEnv&) {
  Object* m = nullptr;
  Status s = host_new_inst("yol", "manager", &m, nullptr);
  if (failed(s)) return s;
  s = send(m, sel::batch_start);
  for (const char* line : {"one", "two"})
    if (!failed(s)) s = xpline(line, 3);
  if (!failed(s)) s = send(m, sel::end_batch);
  if (!failed(s)) s = send(m, sel::batch_start);
  if (!failed(s)) s = xpline("left open", 9);
  if (!failed(s)) s = send(m, sel::add_grseg);
  AttributeItem forced = item_flag(attr::delete_principal, 1);
  host_delete(m, 1, &forced);
  xpline("after", 5);  // reaches no capture
  return s;
}

const FailureCase<ManagerEnv> kCases[] = {
    // name            operation       previous release keeps  absorbs
    {"YOL.MANAGER", manager_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER by-groups", by_groups_life, nullptr, nullptr, true, true},
    {"YOL.MANAGER batch listing", batch_life, nullptr, nullptr, true, true},
    // The texts it stored stay in the task's string store.
    {"YOL.OUTPUT", output_alone, nullptr, nullptr, true},
};

YOL_FAILURE_LOOP(ManagerLoop, ManagerEnv, kCases);
}  // namespace
