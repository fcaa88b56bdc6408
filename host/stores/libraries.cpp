/*
 * Resolves short library names to directories or engines and lists them with their flags. Three
 * built-in names get their paths from the environment or a temporary directory, others from a map
 * of assignments keyed by upper-case name, and the engine registry is asked beside it. Queries
 * normalise the name, find its path or engine and let fill_info write the answer. Each change to
 * the assignments raises a generation counter that callers can compare.
 */
#include "host/core/letter_case.h"
#include "host/stores/libraries.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

#include "host/stores/library_engine.h"
#include "host/stores/library_names.h"

namespace {
namespace fs = std::filesystem;

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string& work_dir() {
  static std::string dir;
  return dir;
}

// Makes the directory on the first call and remembers it. A failed mkdtemp returns an empty path
// and remembers nothing, so the next call tries again.
std::string work_path() {
  std::string& dir = work_dir();
  if (!dir.empty()) return dir;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "yolwork-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so pattern then holds the real path.
  if (!mkdtemp(pattern.data())) return {};
  dir = pattern;
  return dir;
}

std::string user_path() {
  std::string dir = setting("YOL_USER");
  if (!dir.empty()) return dir;
  std::string home = setting("HOME");
  if (home.empty()) return {};
  return (fs::path(home) / ".local/share/yol/user").string();
}

struct Assigned {
  std::string directory;
  bool read_only = false;
};

std::map<std::string, Assigned>& assigned() {
  static std::map<std::string, Assigned> libraries;
  return libraries;
}

std::atomic<uint64_t> g_library_generation{0};

bool builtin(const std::string& upper) {
  return upper == "WORK" || upper == "QUVUSER" || upper == "QUVHELP";
}

// The libraries in the order xhlnxt2 walks them: the host's own, then the
// assigned ones by name, whatever their engine.
std::vector<std::string> library_order() {
  std::vector<std::string> order;
  for (const auto& [name, library] : assigned()) order.push_back(name);
  for (std::string n = host_engine_library_after(""); !n.empty(); n = host_engine_library_after(n)) order.push_back(n);
  std::sort(order.begin(), order.end());
  // Put in front after the sort, so the built-in names keep this order: with DEMO and SALES
  // assigned the list is WORK, QUVUSER, QUVHELP, DEMO, SALES.
  order.insert(order.begin(), {"WORK", "QUVUSER", "QUVHELP"});
  return order;
}

// The name must already be valid and at most 8 characters, since it is copied unchecked over the
// blanks.
void fill_info(const std::string& name, LibraryInfo* info) {
  std::memset(info->name, ' ', sizeof info->name);
  std::memcpy(info->name, name.data(), name.size());
  info->flags = 0;
  if (const EngineLibrary* engine = host_engine_library(name)) {
    // Nothing but members' labels, names and existence changes through an engine.
    info->flags = lib_flag::read_only;
    if (failed(engine->vector->yhelxsp(engine->library))) info->flags |= lib_flag::unusable;
    return;
  }
  std::string dir = host_library_path(name);
  std::error_code ec;
  // A path where nothing exists yet is still usable, as the user library may not have been made;
  // an empty path or one held by something other than a directory is not.
  if (dir.empty() || (fs::exists(dir, ec) && !fs::is_directory(dir, ec))) info->flags |= lib_flag::unusable;
  if (host_library_read_only(name)) info->flags |= lib_flag::read_only;
}
}  // namespace

std::string host_library_path(std::string_view name) {
  const std::string n = upper_case(name);
  if (n == "WORK") return work_path();
  if (n == "QUVUSER") return user_path();
  if (n == "QUVHELP") return setting("YOL_HELP");
  auto it = assigned().find(n);
  return it == assigned().end() ? std::string() : it->second.directory;
}

bool host_library_read_only(std::string_view name) {
  const std::string n = upper_case(name);
  if (n == "QUVHELP" || host_engine_library(n)) return true;
  auto it = assigned().find(n);
  return it != assigned().end() && it->second.read_only;
}

// Engines end before the assignments are dropped. Clearing the remembered path at the end lets a
// later work_path make a new directory instead of returning the removed one.
void host_libraries_end() {
  host_engines_end();
  assigned().clear();
  g_library_generation.fetch_add(1, std::memory_order_acq_rel);
  std::string& dir = work_dir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
  dir.clear();
}

Status host_library_assign(std::string_view name, std::string_view directory, bool read_only) {
  std::string n;
  if (!libname::library(name, &n) || n.empty() || builtin(n)) return lib_st::bad_name;
  if (directory.empty()) return lib_st::bad_request;
  // Lets go of any earlier holder of the name, engine included, before the directory is entered;
  // its status is ignored because the name may well be unassigned.
  xhldas2(n);
  assigned()[n] = Assigned{std::string(directory), read_only};
  g_library_generation.fetch_add(1, std::memory_order_acq_rel);
  return 0;
}

void host_library_deassign(std::string_view name) {
  assigned().erase(upper_case(name));
  xhldas2(name);
  g_library_generation.fetch_add(1, std::memory_order_acq_rel);
}

uint64_t host_library_generation() { return g_library_generation.load(std::memory_order_acquire); }

Status xhlinf2(LibraryInfo* info) {
  if (!info) return lib_st::bad_request;
  std::string n;
  if (!libname::library(std::string_view(info->name, sizeof info->name), &n)) return lib_st::bad_name;
  if (n.empty()) n = libname::kDefaultLibrary;
  // A built-in name without a path passes this test and is reported with the unusable flag instead
  // of as an unknown library.
  if (host_library_path(n).empty() && !builtin(n) && !host_engine_library(n)) return lib_st::no_library;
  fill_info(n, info);
  return 0;
}

Status xhlcnf2(int32_t* word, LibraryInfo* info) {
  if (word) *word = 0;
  Status s = xhlinf2(info);
  if (!failed(s)) info->flag &= static_cast<uint8_t>(~1u);
  return s;
}

Status xhldflb(char library[8]) {
  if (!library) return lib_st::bad_request;
  std::memset(library, ' ', 8);
  std::memcpy(library, libname::kDefaultLibrary, std::strlen(libname::kDefaultLibrary));
  return 0;
}

// Stateless walk: the order is rebuilt on each call and the caller's name marks the position. At
// the end info is left as it was.
Status xhlnxt2(LibraryInfo* info) {
  if (!info) return lib_st::bad_request;
  std::string after;
  if (!libname::library(std::string_view(info->name, sizeof info->name), &after)) return lib_st::bad_name;
  std::vector<std::string> order = library_order();
  size_t i = 0;
  if (!after.empty()) {
    while (i < order.size() && order[i] != after) ++i;
    // The name to continue from must still be listed, so a walk stops with no_library if that
    // library was deassigned in between.
    if (i == order.size()) return lib_st::no_library;
    ++i;
  }
  for (; i < order.size(); ++i) {
    // Passes over QUVHELP when YOL_HELP is unset, for example. Asking for the path of WORK creates
    // its directory if there is none yet.
    if (host_library_path(order[i]).empty() && !host_engine_library(order[i])) continue;
    fill_info(order[i], info);
    return 0;
  }
  return lib_st::end;
}
