// A program run in this process, as the command runs it: in a directory of
// its own (the current one for the run), with the build's shipped help, a
// user folder of its own and the log captured. CHECK in a program runs the
// test's probe at that point of the run, so the probe sees what the
// statements before it opened or stored.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/core/log.h"

namespace testing_support {

class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);
    std::filesystem::create_directories(dir_ / "user");
    setenv("YOL_USER", (dir_ / "user").c_str(), 1);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    std::filesystem::current_path(old_);
    unsetenv("YOL_USER");
    std::filesystem::remove_all(dir_);
  }
  // Runs the program text; its CHECK statements call `probe`.
  int32_t run(const std::string& program, std::function<void()> probe = {}) {
    StatementTable table = standard_statements();
    table.add("CHECK", [probe](StatementContext&) {
      if (probe) probe();
      return true;
    });
    return run_program_text("test.yol", program, table);
  }

  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("yol_program_" + std::to_string(::getpid()));
  std::filesystem::path old_;
  std::string log_;
};

}  // namespace testing_support
