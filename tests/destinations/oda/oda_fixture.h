// The root destination classes under test: a session with the real server and
// string store, the root module registered in process, a "TEST" adapter
// derived from YOL.ODA and view classes derived from YOL.VIEW that record what
// they are sent.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "destinations/oda/include/oda.h"
#include "destinations/oda/quvoda.h"
#include "destinations/oda/include/view.h"
#include "host/classes/methods.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "support/yol_session.h"
#include "yol/include/data_records.h"
#include "yol/include/output_interface.h"
#include "yol/include/string_services.h"

namespace testing_support {
// The test classes' methods write what happens to them into one shared recorder, and the tests
// read it back to check which calls came and in what order. A test makes an adapter, fills an
// interface and sends it with add_output. That call returns only a status, so the test takes the
// new view from recorder().views, where the adapter's setup put it.
inline namespace oda_fixture {

struct Recorder {
  std::vector<std::string> calls;   // "adapter setup", "view 766 rows=3 final=1", "view delete" ...
  // Borrowed pointers: view_delete does not remove its entry, so an entry must not be used once
  // its view has ended.
  std::vector<Object*> views;       // as the adapter's setup received them
  bool no_string_set = false;       // the adapter's setup asks its views for none
};

// Being inline with a local static, this gives one recorder to the whole test program. It outlives
// each test, which is why SetUp assigns a fresh one.
inline Recorder& recorder() {
  static Recorder r;
  return r;
}

inline Status adapter_setup(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  recorder().calls.push_back("adapter setup");
  // Item 1 carries the view; a shorter list is still recorded as a call but adds no view.
  if (count > 1) {
    Object* view = items[1].v.obj;
    recorder().views.push_back(view);
    // Setup is the moment to change this: the view acts on the size afterwards and then makes no
    // string set.
    if (recorder().no_string_set) data_of<ViewData>(view, view->cls)->string_set_size = -1;
  }
  return 0;
}

inline Status view_process(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // Refused before anything is recorded, as items 1 and 2 are read below.
  if (count < 3) return st::bad_item;
  recorder().calls.push_back("view 766 rows=" + std::to_string(item_int(items[1])) +
                             " final=" + std::to_string(item_int(items[2])));
  return 0;
}

inline Status view_delete(Object* self, ClassRecord* context, int32_t, int32_t, AttributeItem*, Callable*) {
  recorder().calls.push_back("view delete");
  // Dispatch starts at the parent of the class that owns this method, so the root view's own
  // delete still runs. Starting at the object's class would find this method again.
  return wobmth(self, context->parent, sel::delete_, 0, nullptr);
}

inline void add_test_view(const char* package, const char* name) {
  add_test_class({package, name, "YOL.VIEW", static_cast<int32_t>(sizeof(ViewData)),
                  {{sel::process_data, view_process, 1}, {sel::delete_, view_delete, 1}}, {}});
}

// Owns the adapters, the output object and its pool; the string manager belongs to the task and is
// not deleted here.
class OdaTest : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    recorder() = Recorder{};
    host_register_module("quvoda", quvoda);
    add_double("STATEMENT");
    add_test_class({"TEST", "ODA", "YOL.ODA", static_cast<int32_t>(sizeof(OdaData)),
                    {{sel::setup, adapter_setup, 1}}, {}});
    for (const char* name : {"TABLE_VIEW", "BY_VIEW", "TREE_VIEW"}) add_test_view("TEST", name);
    add_test_view("MONOSPACE", "TABLE_VIEW");
    block_ = yoltini(nullptr);
    ASSERT_NE(block_, nullptr);
    TaskControlBlock* task = yolilcb(session_->context, tcbkind::procedure);
    ASSERT_NE(task, nullptr);
    strings_ = task->string_manager;
    // The output object lives in this pool, so a view whose pool equals it shares the output's
    // pool.
    output_pool_ = wmrpc(0, 1024, 0, nullptr);
    const AttributeItem in_pool = item_ptr(attr::pool, output_pool_);
    ASSERT_EQ(host_new_inst("base", "object", &output_, &in_pool), 0);
  }
  void TearDown() override {
    // Adapters go first because their views may live in the output pool. A test that deletes an
    // adapter itself must clear adapters_ beforehand, or it would be deleted twice here.
    for (Object* a : adapters_) host_delete(a);
    host_delete(output_);
    xmpoold(output_pool_);
    YolSession::TearDown();
  }
  Object* adapter(std::string_view family, std::string_view name = "T1") {
    Object* a = nullptr;
    AttributeItem given = item_text(attr::context_name, name);
    EXPECT_EQ(host_new_inst("test", "oda", &a, nullptr, 1, &given), 0);
    if (!a) return nullptr;
    EXPECT_EQ(send(a, sel::set_attrs, item_text(attr::adapter_family, family)), 0);
    adapters_.push_back(a);
    return a;
  }
  // A table data object with one int32 column, initialised.
  Object* data() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "data", &o, nullptr), 0);
    AttributeItem n = item_of(attr::name, ty::handle);
    n.v.ptr = yolstxt(strings_, "x", 1);
    EXPECT_EQ(send(o, sel::new_col, n, item_i32(attr::value_type, 1)), 0);
    EXPECT_EQ(send(o, sel::odo_init), 0);
    return o;
  }
  // An empty view name leaves view_name null, which asks for no view at all.
  OutputInterface interface(std::string_view view, Object* data_object = nullptr) {
    OutputInterface out{};
    out.output = output_;
    out.data = data_object;
    out.string_manager = strings_;
    out.scope_count = -1;
    if (!view.empty()) out.view_name = yolstxt(strings_, view.data(), size32(view.size()));
    return out;
  }
  // The item carries the address of the interface, so the caller's object is passed and not a
  // copy.
  Status add_output(Object* a, OutputInterface& out) { return send(a, sel::add_output, item_ptr(0, &out)); }
  static int32_t shared_pool(Object* view) {
    AttributeItem it = item_of(attr::shared_pool, ty::i32);
    send(view, sel::get_attrs, it);
    return it.v.i32;
  }

  SessionControlBlock* block_ = nullptr;
  Object* strings_ = nullptr;
  Pool* output_pool_ = nullptr;
  Object* output_ = nullptr;
  std::vector<Object*> adapters_;
};

}  // namespace oda_fixture
}  // namespace testing_support
