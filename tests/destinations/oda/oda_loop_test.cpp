// The root adapter and the root view through the allocation-failure loop: the
// adapter's new (registering with the real server), one output object shown
// through a view of its family (the view's new, model, setup and end), and the
// adapter's delete, with every allocation failing in turn.
#include <vector>

#include "oda_loop_env.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

struct Env : OdaLoopEnv {
  Env() : OdaLoopEnv([] { add_test_view("TEST", "TABLE_VIEW"); }, {}), view(handle_of("TABLE_VIEW")) {}

  StringHandle view = nullptr;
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
