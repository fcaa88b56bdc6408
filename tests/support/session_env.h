// A session of the main module as plain state, for loops that build one per
// attempt (support/failure_loop.h): the module registered in process, a session
// begun, and doubles of the later subsystems' classes that session start makes.
// Everything goes with the object, classes included, so each attempt builds
// its classes again.
#pragma once
#include "host/core/tasks.h"
#include "support/yol_session.h"
#include "yol/include/control_blocks.h"
#include "yol/core/setups.h"

namespace testing_support {

struct SessionEnv {
  // string_manager_double: STRING_MANAGER is a double too (no real string store).
  explicit SessionEnv(bool string_manager_double = false) {
    host_register_module("quvyol", quvyol);
    session = host_session_begin("T");
    add_double("SERVER");
    add_double("STATEMENT");
    if (string_manager_double) add_double("STRING_MANAGER");
  }
  ~SessionEnv() {
    if (session) host_session_end(session);
    host_classes_reset();
    clear_test_classes();
    double_counts().clear();
  }
  SessionEnv(const SessionEnv&) = delete;
  SessionEnv& operator=(const SessionEnv&) = delete;

  Session* session = nullptr;
};

}  // namespace testing_support
