// Every module the build makes loads on its own: a module that calls the main
// module's functions directly (rather than through its service vector) links,
// yet fails when the host loads it, and then only when a program first needs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/classes.h"
#include "host/log.h"
#include "host/tasks.h"

namespace {
TEST(Modules, EveryBuiltModuleLoads) {
  std::string log;
  host_log_capture(&log);
  Session* session = host_session_begin("T");
  int loaded = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(host_module_dir(), ec)) {
    if (entry.path().extension() != ".so") continue;
    const std::string name = entry.path().stem().string();
    EXPECT_NE(host_load_module(name), nullptr) << name << "\n" << log;
    ++loaded;
  }
  host_session_end(session);
  host_log_capture(nullptr);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_GT(loaded, 0) << "no module in " << host_module_dir();
}
}  // namespace
