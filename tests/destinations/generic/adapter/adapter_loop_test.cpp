// The generic adapter through the allocation-failure loop: its new, a
// presentation that creates the string manager and the document and starts
// it, the first output's setup, and its delete, with every pool allocation in
// turn failing.
#include "adapter_fixture.h"
#include "support/failure_loop.h"

namespace testing_support {
namespace {

struct Env : AdapterWorld {
  Env() { start(); }
  ~Env() {
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "log:\n%s\ntrace:\n%s", log_.c_str(), joined().c_str());
    stop();
  }
};

Status adapter_life(Env& e) {
  return object_life("tgen", "oda", {item_text(attr::context_name, "T1")}, [&e](Object* a) {
    AttributeItem options[] = {item_ptr(0, &e.selection_), item_text(attr::style, "Plain"),
                               item_text(attr::anchor, "Sec7"), item_text(attr::text, "Hello")};
    Status s = wobmth(a, nullptr, sel::presentation, 4, options);
    if (!failed(s)) s = send(a, sel::init, item_text(attr::name, "T1"));
    if (failed(s)) return s;
    genoda_data(a)->generic_paging = 1;
    OutputInterface out{};
    out.string_manager = e.strings_;
    out.scope_count = -1;
    return send(a, sel::setup, item_ptr(0, &out), item_obj(0, nullptr));
  });
}

// A style lookup that runs out of memory finds no style, and the adapter takes
// a default one, as it does for any style it cannot get: absorbed by design.
const FailureCase<Env> kCases[] = {
    {"GENDOC.ODA", adapter_life, nullptr, nullptr, false, true},
};
YOL_FAILURE_LOOP(AdapterLoop, Env, kCases);

}  // namespace
}  // namespace testing_support
