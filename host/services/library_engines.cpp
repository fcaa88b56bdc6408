// xhlasn2: assigning a library through an engine. The engine's module is
// loaded once (by its name, in lower case) and its entry asked for the engine
// block; the library is then assigned by the engine's yhelasg and entered in
// the registry of engine libraries.
#include <cstring>

#include "host/classes/classes.h"
#include "host/core/letter_case.h"
#include "host/core/narrowing.h"
#include "host/stores/libraries.h"
#include "host/stores/library_engine.h"
#include "host/stores/library_names.h"
#include "host/core/tasks.h"

namespace {
std::string engine_upper_trimmed(std::string_view text) {
  std::string out = upper_case(text);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The context whose end ends the engines: their documents and pools belong to it.
TaskContext*& ending_context() {
  static TaskContext* context = nullptr;
  return context;
}

void end_engines(TaskContext*, int32_t) {
  host_engines_end();
  ending_context() = nullptr;
}

// Engines and their libraries end with the context they were made in, before
// its objects and pools go.
void end_with_context() {
  TaskContext* context = host_current_context();
  if (!context || ending_context() == context) return;
  int32_t handle = 0;
  if (!failed(wtrscrt(context, &handle, nullptr, end_engines))) ending_context() = context;
}

// The loaded engine of a name, loading its module on first use.
Status load_engine(const std::string& engine, const EngineRequest** out) {
  if ((*out = host_engine_loaded(engine))) return 0;
  LookupFn entry = host_load_module(lower_case(engine));
  if (!entry) return eng_st::no_module;
  EngineRequest request;
  // The module entry takes the engine request in place of a class request.
  entry(engine_flag::load, reinterpret_cast<ClassRequest**>(&request));
  if (failed(request.status)) return request.status;
  if (!request.block || !request.vector) return eng_st::no_module;
  end_with_context();
  host_engine_keep(engine, request);
  *out = host_engine_loaded(engine);
  return 0;
}
}  // namespace

Status xhlasn2(std::string_view libref, std::string_view engine, std::string_view physical, int32_t flags,
               std::string* other) {
  std::string name;
  if (!libname::library(libref, &name) || name.empty() || name == "WORK" || name == "QUVUSER" || name == "QUVHELP")
    return lib_st::bad_name;
  const std::string engine_name = engine_upper_trimmed(engine);
  if (engine_name.empty()) return lib_st::bad_request;
  const EngineRequest* loaded = nullptr;
  Status s = load_engine(engine_name, &loaded);
  if (failed(s)) return s;
  EngineAssign request{};
  std::memset(request.libref, ' ', sizeof request.libref);
  std::memcpy(request.libref, name.data(), name.size());
  request.physical = physical.data();
  request.physical_length = size32(physical.size());
  request.flags = flags;
  // A new assignment of the name replaces the old one, of whatever engine
  // (the engine reuses its record of the name).
  host_library_deassign(name);
  s = loaded->vector->yhelasg(loaded->block, &request);
  if (failed(s)) return s;
  EngineLibrary library;
  library.vector = loaded->vector;
  library.block = loaded->block;
  library.library = request.library;
  library.read_only = (flags & engine_flag::read_only) != 0;
  library.engine = engine_name;
  library.physical = std::string(physical);
  host_engine_library_set(name, library);
  if (other && s == eng_st::shared_directory) *other = engine_upper_trimmed(std::string_view(request.other, sizeof request.other));
  return s;
}
