// The root adapter and the root view through the allocation-failure loop: the
// adapter's new (registering with the real server), one output object shown
// through a view of its family (the view's new, model, setup and end), and the
// adapter's delete, with every allocation failing in turn.
#include <vector>

#include "oda_fixture.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

struct Env {
  Env() {
    host_register_module("quvyol", quvyol);
    host_register_module("quvoda", quvoda);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}}, {}});
    add_test_view("TEST", "TABLE_VIEW");
    EXPECT_NE(yoltini(nullptr), nullptr);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    view = yolstxt(strings, "TABLE_VIEW", 10);
    output_pool = wmrpc(0, 1024, 0, session->context);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool);
    EXPECT_EQ(host_new_inst("base", "object", &output, &in_pool), 0);
    // The server keeps the record of a disconnected destination for the next
    // one: one adapter before the loop, so that only the loop's own blocks count.
    Object* first = nullptr;
    const AttributeItem name = item_text(attr::context_name, "FIRST");
    EXPECT_EQ(host_new_inst("test", "oda", &first, nullptr, 1, &name), 0);
    host_delete(first);
  }
  ~Env() {
    host_delete(output);
    xmpoold(output_pool);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  Env(const Env&) = delete;
  Env& operator=(const Env&) = delete;

  Session* session = nullptr;
  Object* strings = nullptr;
  StringHandle view = nullptr;
  Pool* output_pool = nullptr;
  Object* output = nullptr;
};

Status show_one_output(Env& e, Object* adapter) {
  Status s = send(adapter, sel::set_attrs, item_text(attr::adapter_family, "TEST"));
  if (failed(s)) return s;
  OutputInterface out{};
  out.output = e.output;
  out.string_manager = e.strings;
  out.view_name = e.view;
  recorder().views.clear();
  s = send(adapter, sel::add_output, item_ptr(0, &out));
  if (failed(s)) return s;
  return recorder().views.empty() ? st::out_of_memory : send(recorder().views.back(), sel::end_output);
}

const FailureCase<Env> kCases[] = {
    {"YOL.ODA and YOL.VIEW",
     [](Env& e) {
       return object_life("test", "oda", {item_text(attr::context_name, "LOOP")},
                          [&e](Object* a) { return show_one_output(e, a); });
     }},
};
YOL_FAILURE_LOOP(OdaLoop, Env, kCases);

}  // namespace
