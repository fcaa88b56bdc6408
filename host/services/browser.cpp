#include "host/services/browser.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>

#include "host/core/log.h"

extern char** environ;

namespace {
constexpr int32_t kMaxPath = 4096;

struct Browser {
  std::mutex mutex;
  std::vector<BrowserRequest> requests;
  std::vector<pid_t> viewers;  // started and not yet reaped
};

Browser& browser() {
  static Browser b;
  return b;
}

// Collects the viewers that have ended, so that none stays a zombie.
void reap(std::vector<pid_t>& viewers) {
  std::erase_if(viewers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// The viewer named by the setting, or "" when there is none to start.
std::string viewer_program() {
  const char* setting = std::getenv("YOL_VIEWER");
  if (!setting || !*setting) return {};
  if (setting[0] != '/') {
    host_log_warning("YOL_VIEWER must name a viewer program by its absolute path; no viewer was started.");
    return {};
  }
  return setting;
}

bool start_viewer(const std::string& program, std::string file, std::vector<pid_t>& viewers) {
  // A relative name starting with "-" would read as an option of the viewer.
  if (file[0] == '-') file.insert(0, "./");
  char* argv[] = {const_cast<char*>(program.c_str()), file.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0) {
    host_log_warning("The viewer " + program + " could not be started: " + std::strerror(rc) + ".");
    return false;
  }
  viewers.push_back(pid);
  return true;
}
}  // namespace

Status xubrwsr(const char* path, int32_t length, int32_t mode) {
  if (!path || length <= 0 || length > kMaxPath) return browser_st::bad_path;
  std::string file(path, static_cast<size_t>(length));
  if (file.find('\0') != std::string::npos) return browser_st::bad_path;
  Browser& b = browser();
  std::lock_guard lock(b.mutex);
  reap(b.viewers);
  bool started = false;
  if (std::string program = viewer_program(); !program.empty()) started = start_viewer(program, file, b.viewers);
  b.requests.push_back(BrowserRequest{file, mode, started});
  return 0;
}

std::vector<BrowserRequest> host_browser_requests() {
  Browser& b = browser();
  std::lock_guard lock(b.mutex);
  return b.requests;
}

void host_browser_forget() {
  Browser& b = browser();
  std::lock_guard lock(b.mutex);
  b.requests.clear();
}
