// A session for tests of the main module: its lookup entry registered in
// process, and small doubles of the classes of later subsystems that session
// start creates (the destination server, the statement object, the string
// manager), each counting what was done to it.
#pragma once
#include <gtest/gtest.h>

#include "host/core/log.h"
#include "host/services/results.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"

namespace testing_support {

struct DoubleCounts {
  int news = 0;
  int deletes = 0;
  int16_t last_delete_item = 0;
};

inline std::map<std::string, DoubleCounts>& double_counts() {
  static std::map<std::string, DoubleCounts> c;
  return c;
}

inline Status double_new(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  Status s = call_fixed(self, ctx->parent, sel::new_, n, items);
  if (!failed(s)) ++double_counts()[ctx->layout->name].news;
  return s;
}

inline Status double_delete(Object* self, ClassRecord* ctx, int32_t, int32_t n, AttributeItem* items, Callable*) {
  auto& c = double_counts()[ctx->layout->name];
  ++c.deletes;
  c.last_delete_item = n > 0 ? items[0].id : 0;
  return call_fixed(self, ctx->parent, sel::delete_, 0, nullptr);
}

// A server double hands every connecting output manager the number 1 and
// takes it back, so that managers can be made in a session that has one.
inline Status double_connect(Object*, ClassRecord*, int32_t, int32_t n, AttributeItem* items, Callable*) {
  if (n > 1) answer_i64(items[1], 1);
  return 0;
}

inline void add_double(const char* name) {
  std::vector<TestMethod> methods = {{sel::new_, double_new, 0}, {sel::delete_, double_delete, 1}};
  if (std::string_view(name) == "SERVER")
    for (int32_t s : {sel::connect, sel::disconnect}) methods.push_back({s, double_connect, 1});
  add_test_class({"YOL", name, "YOL.YOL", 64, methods, {}});
}

class YolSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Notices an earlier test of this process left are not this test's.
    host_results_take();
    host_register_module("quvyol", quvyol);
    session_ = host_session_begin("T");
  }
  void TearDown() override {
    if (session_) host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  // Registers the doubles a session start needs.
  void with_doubles() {
    add_double("SERVER");
    add_double("STATEMENT");
    add_double("STRING_MANAGER");
  }
  // Doubles for the server and the statement, and the task's real string store.
  // A test that sets results_window_ before SetUp gets the real server in a
  // session that runs with a results window: the server keeps the results tree.
  Object* with_string_store() {
    if (results_window_) host_set_executive_value(session_, "__EXECUTIVE_RUNMODE", "", 2);
    else add_double("SERVER");
    add_double("STATEMENT");
    TaskControlBlock* b = yolilcb(session_->context, tcbkind::procedure);
    return b ? b->string_manager : nullptr;
  }
  Session* session_ = nullptr;
  bool results_window_ = false;
};

}  // namespace testing_support
