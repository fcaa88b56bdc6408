// Runs program text through the command's statement machinery in a host
// session, with the log captured, and leaves no symbols, titles or options behind.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "host/core/log.h"
#include "host/parsing/macros.h"
#include "host/core/options.h"
#include "host/core/tasks.h"
#include "host/services/titles.h"

namespace testing_support {

class ProgramFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    host_log_capture(&log_);
    host_log_reset_counts();
    session_ = host_session_begin("T");
  }
  void TearDown() override {
    host_session_end(session_);
    host_log_capture(nullptr);
    host_log_reset_counts();
    reset();
  }
  static void reset() {
    host_macros_reset();
    host_titles_reset();
    host_options_reset();
  }
  // Runs the text as the program "t.yol"; answers how many statements failed.
  int32_t run(std::string_view program) { return ProgramRun("t.yol", program, table_).run(); }

  StatementTable table_ = standard_statements();
  std::string log_;
  Session* session_ = nullptr;
};

}  // namespace testing_support
