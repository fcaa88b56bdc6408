/*
 * Maps library names, in any letter case, to directories: WORK to a temporary one made on first
 * request, the others to places named by the environment. An empty path means an unknown name or
 * no directory to give. work_dir() holds the temporary path between host_library_path() and
 * host_libraries_end(), which deletes that directory.
 */
#include "host/libraries.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
namespace fs = std::filesystem;

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string& work_dir() {
  static std::string dir;
  return dir;
}

std::string work_path() {
  std::string& dir = work_dir();
  if (!dir.empty()) return dir;
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "yolwork-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure dir stays empty, so the next request tries
  // again.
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
}  // namespace

std::string host_library_path(std::string_view name) {
  const std::string n = upper(name);
  if (n == "WORK") return work_path();
  if (n == "QUVUSER") return user_path();
  if (n == "QUVHELP") return setting("YOL_HELP");
  return {};
}

bool host_library_read_only(std::string_view name) { return upper(name) == "QUVHELP"; }

void host_libraries_end() {
  std::string& dir = work_dir();
  if (dir.empty()) return;
  std::error_code ec;
  fs::remove_all(dir, ec);
  // Cleared so that a later WORK request makes a new directory instead of naming the deleted one.
  dir.clear();
}
