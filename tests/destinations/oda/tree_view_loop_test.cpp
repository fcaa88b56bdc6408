// YOL.EQUATION, YOL.DATATREE and YOL.TREE_VIEW through the allocation-failure
// loop: an equation made through a manager double whose add_output shows the
// output at a test adapter; the tree view lays the equation out and ends.
#include <vector>

#include "destinations/oda/include/tree_view.h"
#include "oda_fixture.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

// The manager double's methods are plain functions that get no Env, so they find their objects
// here: Env's constructor fills g_output and g_strings, and show_equation sets g_adapter before
// any equation is made.
Object* g_adapter = nullptr;
Object* g_output = nullptr;
Object* g_strings = nullptr;
// Static because its address is passed to the adapter; it is refilled from a blank value on each
// add_output.
OutputInterface g_interface{};

Status manager_new_inst(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  return wobmth(xobinit(nullptr), nullptr, sel::new_inst, count, items);
}

// items[1] brings the data object to show and items[0] takes the output back, hence the refusal of
// fewer than two items.
Status manager_add_output(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  if (count < 2) return st::bad_item;
  g_interface = OutputInterface{};
  g_interface.output = g_output;
  g_interface.data = items[1].v.obj;
  g_interface.string_manager = g_strings;
  g_interface.scope_count = -1;
  g_interface.view_name = yolstxt(g_strings, "TREE_VIEW", 9);
  // Emptied before the send, so that manager_end_output cannot pick up a view recorded for an
  // earlier output.
  recorder().views.clear();
  Status s = send(g_adapter, sel::add_output, item_ptr(0, &g_interface));
  // On failure the caller gets null together with the status, not an output that no view was
  // attached to.
  items[0].v.obj = failed(s) ? nullptr : g_output;
  return s;
}

Status manager_end_output(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  // With no view recorded there is nothing to end, which counts as success.
  return recorder().views.empty() ? 0 : send(recorder().views.back(), sel::end_output);
}

struct Env {
  Env() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvoda", quvoda);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}}, {}});
    add_test_class({"TEST", "MANAGER", "BASE.OBJECT", 16,
                    {{sel::new_inst, manager_new_inst, 1},
                     {sel::add_output, manager_add_output, 1},
                     {sel::end_output, manager_end_output, 1}},
                    {}});
    EXPECT_NE(yoltini(nullptr), nullptr);
    task = yolilcb(session->context, tcbkind::procedure);
    g_strings = task ? task->string_manager : nullptr;
    names[0] = yolstxt(g_strings, "x", 1);
    names[1] = yolstxt(g_strings, "z", 1);
    dependent = yolstxt(g_strings, "y", 1);
    // The results are dropped: these calls matter only for what they leave in the string manager,
    // which manager_add_output later asks for the same "TREE_VIEW".
    yolstxt(g_strings, "*", 1);
    yolstxt(g_strings, "TREE_VIEW", 9);
    output_pool = wmrpc(0, 1024, 0, session->context);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool);
    EXPECT_EQ(host_new_inst("base", "object", &g_output, &in_pool), 0);
    EXPECT_EQ(host_new_inst("test", "manager", &manager, &in_pool), 0);
    // One adapter is made and deleted here, so the case's LOOP adapter is not the first of its
    // class in the session.
    Object* first = nullptr;
    const AttributeItem name = item_text(attr::context_name, "FIRST");
    EXPECT_EQ(host_new_inst("test", "oda", &first, nullptr, 1, &name), 0);
    host_delete(first);
  }
  ~Env() {
    // The manager and the output were made with output_pool as their pool, so both go before it,
    // and the pool goes before its session.
    host_delete(manager);
    host_delete(g_output);
    xmpoold(output_pool);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Session* session = nullptr;
  TaskControlBlock* task = nullptr;
  StringHandle names[2] = {};
  StringHandle dependent = nullptr;
  Pool* output_pool = nullptr;
  Object* manager = nullptr;
};

// Describes y = 2.5 + x - 3*z: two coefficients matched by position with the two names.
Status fit(Env& e, Object* equation) {
  double coefficients[2] = {1, -3};
  AttributeItem given = item_ptr(attr::term_names, e.names);
  // Type 67 marks the names as string handles rather than fixed-size name entries.
  given.type = 67;
  AttributeItem dependent = item_of(attr::dependent_name, ty::handle);
  dependent.v.ptr = e.dependent;
  return send(equation, sel::equation, item_i32(attr::mapped_count, 2), dependent, item_double(attr::intercept, 2.5),
              item_ptr(attr::coefficients, coefficients), given);
}

Status show_equation(Env& e, Object* adapter) {
  g_adapter = adapter;
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "YOL"));
  if (failed(s)) return s;
  // Set only once the adapter exists, since an adapter makes itself the task's principal; cleared
  // below whether or not the equation succeeded.
  e.task->principal = e.manager;
  s = object_life("yol", "equation", {}, [&e](Object* eq) { return fit(e, eq); });
  e.task->principal = nullptr;
  return s;
}

const FailureCase<Env> kCases[] = {
    {"YOL.EQUATION YOL.DATATREE YOL.TREE_VIEW",
     [](Env& e) {
       // The equation lives inside the adapter's callback, so g_adapter stays valid throughout.
       return object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                          [&e](Object* a) { return show_equation(e, a); });
     }},
};
YOL_FAILURE_LOOP(TreeViewLoop, Env, kCases);

}  // namespace
