// Loading a component module: the module file from the module directory,
// its frame's entry, then its one component entry, called with the monitor
// handle and the word that receives the class-data block. Modules stay
// loaded for the life of the process.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "host/core/anchor.h"
#include "host/classes/classes.h"
#include "host/core/log.h"
#include "host/remote/remote_host.h"

namespace {
using MainFn = void* (*)(void*, void*);
using EntryFn = Status (*)(int32_t, void**);

bool plain_name(std::string_view module) {
  if (module.empty() || module.size() > 8) return false;
  for (char c : module)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

struct Loaded {
  std::mutex mutex;
  std::string name;
  EntryFn entry = nullptr;
  LoaderAnchor anchor{};
  MonitorHandle monitor{};
};

Loaded& loaded() {
  static Loaded l;
  return l;
}

EntryFn open_module(Loaded& l, const std::string& name) {
  if (l.entry && l.name == name) return l.entry;
  const std::string path = host_module_dir() + "/" + name + ".so";
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  auto main_fn = handle ? reinterpret_cast<MainFn>(dlsym(handle, "mcn_main")) : nullptr;
  auto entry = handle ? reinterpret_cast<EntryFn>(dlsym(handle, name.c_str())) : nullptr;
  if (!main_fn || !entry) {
    const char* why = handle ? "it has no component entry" : dlerror();
    host_log_error("Component " + name + " could not be loaded: " + (why ? why : "unknown reason") + ".");
    return nullptr;
  }
  l.name = name;
  l.anchor.module = l.name.c_str();
  main_fn(host_anchor(), &l.anchor);
  l.entry = entry;
  return entry;
}
}  // namespace

Status host_remote_load(Session* session, std::string_view module, RemoteClassData** out) {
  if (!out || !session) return st::too_few_items;
  *out = nullptr;
  // Only a plain module name: it never reaches outside the module directory.
  if (!plain_name(module)) return remst::no_image;
  Status s = host_remote_start(session);
  if (failed(s)) return s;
  CallContext context;
  s = host_remote_context(session, &context);
  if (failed(s)) return s;
  Loaded& l = loaded();
  std::lock_guard lock(l.mutex);
  EntryFn entry = open_module(l, std::string(module));
  if (!entry) return remst::no_image;
  l.monitor.memory = host_remote_memory();
  l.monitor.owner = context.session->owner;
  void* args[2] = {&l.monitor, reinterpret_cast<void*>(out)};
  return entry(0, args);
}
