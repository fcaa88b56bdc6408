// The session a fuzz target keeps for its whole run: the main module's
// classes, a task with its string store, and a log that goes nowhere. Session
// start makes the destination server and the statement object, whose classes
// belong to later modules: plain subclasses of the root class stand in.
// QUVUSER is the run's own folder (the target's, when it made one first),
// never the user's library under HOME.
#pragma once
#include <cstdio>

#include "fuzz/entries/fuzz_directory.h"
#include "host/core/log.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"
#include "yol/core/setups.h"
#include "yol/include/control_blocks.h"

// The main module's classes, registered in process: the one place the fuzz
// entries reach its lookup entry.
inline void register_main_module() { host_register_module("quvyol", quvyol); }

class FuzzSession {
 public:
  FuzzSession() {
    (void)fuzz_directory("session");
    host_log_set_stream(std::fopen("/dev/null", "w"));
    register_main_module();
    testing_support::add_test_class({"YOL", "SERVER", "YOL.YOL", 64, {}, {}});
    testing_support::add_test_class({"YOL", "STATEMENT", "YOL.YOL", 64, {}, {}});
    session_ = host_session_begin("FUZZ");
    block_ = yolilcb(session_->context, tcbkind::procedure);
    if (!block_) __builtin_trap();
  }
  TaskContext* context() const { return session_->context; }
  Object* string_manager() const { return block_->string_manager; }

 private:
  Session* session_ = nullptr;
  TaskControlBlock* block_ = nullptr;
};
