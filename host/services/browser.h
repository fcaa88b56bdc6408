// The host's browser launcher: asked to show the user a file that the system
// wrote. Every request is recorded. A viewer program is started only when the
// setting YOL_VIEWER (an environment variable) names one by its absolute path;
// it is started directly with the file as its one argument, never through a
// shell. Without the setting nothing is started.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/core/status.h"

struct BrowserRequest {
  std::string path;
  int32_t mode;
  bool started;  // a viewer program was started for it
};

namespace browser_st {
constexpr Status bad_path = st::make(0x80000001u);  // empty, too long, or holding a zero byte
}  // namespace browser_st

// Shows the file at path (length bytes). 0 when it was recorded (and a viewer
// started, when one is set); browser_st::bad_path for a path that cannot be one.
// A viewer that cannot be started is reported in the log; the answer is still 0.
Status xubrwsr(const char* path, int32_t length, int32_t mode);

// The requests made so far, oldest first, and forgetting them (tests).
std::vector<BrowserRequest> host_browser_requests();
void host_browser_forget();
