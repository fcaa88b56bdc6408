// The registry of libraries served by an engine other than the default one,
// and of the engines loaded for them. Only the engines' vectors are called
// here; loading a module is xhlasn2's (host/services/library_engines.cpp).
#include <map>
#include <mutex>

#include "host/core/letter_case.h"
#include "host/stores/library_engine.h"

namespace {
struct EngineRegistry {
  // Recursive because host_engines_end holds it while calling xhldas2, which takes it again on the
  // same thread; a plain mutex would deadlock there.
  std::recursive_mutex lock;
  std::map<std::string, EngineLibrary> libraries;  // by upper-case name
  std::map<std::string, EngineRequest> engines;    // by upper-case engine name
};

// Built on the first call, so it is ready even when used during static initialisation.
EngineRegistry& engine_registry() {
  static EngineRegistry r;
  return r;
}
}  // namespace

// The pointer leads into the map and outlives the guard. Changes to other names leave it valid;
// setting this name again rewrites what it points to, and forgetting or releasing the name ends
// its life.
const EngineLibrary* host_engine_library(std::string_view name) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  auto it = r.libraries.find(upper_case(name));
  return it == r.libraries.end() ? nullptr : &it->second;
}

void host_engine_library_set(std::string_view name, const EngineLibrary& library) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  r.libraries[upper_case(name)] = library;
}

// Removes the entry only; the engine is not told. xhldas2 is the call that also has the engine
// release the library.
void host_engine_library_forget(std::string_view name) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  r.libraries.erase(upper_case(name));
}

// Steps through the names in order: start with an empty name, pass back each answer, stop at an
// empty one. The name need not be registered: with A and C held, both "A" and "B" give "C", and
// "C" gives "".
std::string host_engine_library_after(std::string_view name) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  auto it = name.empty() ? r.libraries.begin() : r.libraries.upper_bound(upper_case(name));
  return it == r.libraries.end() ? std::string() : it->first;
}

const EngineRequest* host_engine_loaded(std::string_view engine) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  auto it = r.engines.find(upper_case(engine));
  return it == r.engines.end() ? nullptr : &it->second;
}

void host_engine_keep(std::string_view engine, const EngineRequest& loaded) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  r.engines[upper_case(engine)] = loaded;
}

// A name that is not registered counts as success, so a release may be repeated.
Status xhldas2(std::string_view libref) {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  auto it = r.libraries.find(upper_case(libref));
  if (it == r.libraries.end()) return 0;
  // Copied because the erase destroys the entry. The erase comes before the engine's call, so the
  // name is gone even if that call fails.
  const EngineLibrary library = it->second;
  r.libraries.erase(it);
  return library.vector->yheldas(library.library);
}

void host_engines_end() {
  EngineRegistry& r = engine_registry();
  std::lock_guard<std::recursive_mutex> guard(r.lock);
  while (!r.libraries.empty()) xhldas2(r.libraries.begin()->first);
  // Engines end only after their libraries have been released, since each release still calls
  // through an engine's vector.
  for (auto& [name, engine] : r.engines) engine.vector->yheterm(engine.block);
  r.engines.clear();
}

Status host_engine_library_info(std::string_view libref, EngineLibraryInfo* out) {
  const EngineLibrary* library = host_engine_library(libref);
  if (!library || !out) return eng_st::not_assigned;
  return library->vector->yhelins(library->library, out);
}
