// A session for the allocation-failure loops of the root views: the real
// server, a TEST adapter class, the procedure's string manager, and an output
// object in a pool of its own. One adapter is made and deleted before the
// loop: the server keeps a disconnected destination's record for the next
// one, so that only the loop's own blocks count.
#pragma once
#include <functional>
#include <initializer_list>
#include <string_view>

#include "oda_fixture.h"

#include "host/core/narrowing.h"

namespace testing_support {

struct OdaLoopEnv {
  // `add_views` registers the test's view classes; `names` become string
  // handles before the loop, so the loop's own allocations make none.
  OdaLoopEnv(const std::function<void()>& add_views, std::initializer_list<std::string_view> names) {
    host_register_module("quvyol", quvyol);
    host_register_module("quvoda", quvoda);
    session = host_session_begin("T");
    recorder() = Recorder{};
    add_double("STATEMENT");
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}}, {}});
    add_views();
    EXPECT_NE(yoltini(nullptr), nullptr);
    TaskControlBlock* task = yolilcb(session->context, tcbkind::procedure);
    strings = task ? task->string_manager : nullptr;
    for (std::string_view n : names) yolstxt(strings, n.data(), size32(n.size()));
    output_pool = wmrpc(0, 1024, 0, session->context);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool);
    EXPECT_EQ(host_new_inst("base", "object", &output, &in_pool), 0);
    Object* first = nullptr;
    const AttributeItem name = item_text(attr::context_name, "FIRST");
    EXPECT_EQ(host_new_inst("test", "oda", &first, nullptr, 1, &name), 0);
    host_delete(first);
  }
  ~OdaLoopEnv() {
    host_delete(output);
    xmpoold(output_pool);
    host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  OdaLoopEnv(const OdaLoopEnv&) = delete;
  OdaLoopEnv& operator=(const OdaLoopEnv&) = delete;

  // A string handle of the procedure's string manager (the same text gives
  // the same handle).
  StringHandle handle_of(std::string_view text) const {
    return yolstxt(strings, text.data(), size32(text.size()));
  }

  Session* session = nullptr;
  Object* strings = nullptr;
  Pool* output_pool = nullptr;
  Object* output = nullptr;
};

}  // namespace testing_support
