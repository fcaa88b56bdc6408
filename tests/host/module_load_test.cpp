// Every module the build makes loads on its own: a module that calls the main
// module's functions directly (rather than through its service vector) links,
// yet fails when the host loads it, and then only when a program first needs it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <filesystem>
#include <list>
#include <string>

#include "dsup/module_frame.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/core/tasks.h"

namespace {
// The record a module's entry returns names the module it came from.
void expect_named_record(const std::filesystem::path& path, const std::string& name) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(handle, nullptr) << name;
  using MainFn = void* (*)(void*, void*);
  auto main_fn = reinterpret_cast<MainFn>(dlsym(handle, "mcn_main"));
  ASSERT_NE(main_fn, nullptr) << name;
  // The module keeps the anchor it is given, so it must outlive the test.
  static std::list<std::string> names;
  static std::list<LoaderAnchor> loaders;
  LoaderAnchor* loader = &loaders.emplace_back(LoaderAnchor{names.emplace_back(name).c_str()});
  const auto* info = static_cast<const ModuleInfo*>(main_fn(host_anchor(), loader));
  EXPECT_STREQ(info->build, name.c_str());
  dlclose(handle);
}

TEST(Modules, EveryBuiltModuleLoads) {
  std::string log;
  host_log_capture(&log);
  Session* session = host_session_begin("T");
  int loaded = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(host_module_dir(), ec)) {
    if (entry.path().extension() != ".so") continue;
    const std::string name = entry.path().stem().string();
    // The remote event component's entry is not a class look-up: the remote
    // tests load it as the remote object interface does.
    if (name == "quvyolx") continue;
    EXPECT_NE(host_load_module(name), nullptr) << name << "\n" << log;
    expect_named_record(entry.path(), name);
    ++loaded;
  }
  host_session_end(session);
  host_log_capture(nullptr);
  EXPECT_FALSE(ec) << ec.message();
  EXPECT_GT(loaded, 0) << "no module in " << host_module_dir();
}
}  // namespace
