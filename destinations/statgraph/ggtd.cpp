// Eight-character unique names. The temporary files themselves are made with
// mkstemp (views/stgrender.cpp); these names only need to differ within the
// process, so the last prefix and counter are the process's, under a lock.
#include <algorithm>
#include <ctime>
#include <mutex>
#include <string_view>

#include "destinations/statgraph/include/graph_bridge.h"

namespace {
constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kBase = 36;
constexpr int kMostCounter = kBase * kBase * kBase - 1;

struct LastName {
  std::mutex lock;
  char prefix[4] = {0, 0, 0, 0};
  int counter = -1;
};

LastName& last_name() {
  static LastName last;
  return last;
}
}  // namespace

char* ggtd(char* name) {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  const char prefix[4] = {kDigits[(t.tm_year + 1900) % 34], kDigits[t.tm_mon + 2],
                          kDigits[t.tm_mday + 1], kDigits[t.tm_hour]};
  int u = 600 * t.tm_min + 10 * t.tm_sec;
  LastName& last = last_name();
  {
    std::lock_guard<std::mutex> hold(last.lock);
    if (std::string_view(prefix, 4) == std::string_view(last.prefix, 4) && u <= last.counter) u = last.counter + 1;
    if (u > kMostCounter) u = kMostCounter;  // more than 46,656 names in one hour: the last one repeats
    std::copy(prefix, prefix + 4, last.prefix);
    last.counter = u;
  }
  name[0] = 'G';
  std::copy(prefix, prefix + 4, name + 1);
  name[5] = kDigits[u / (kBase * kBase)];
  name[6] = kDigits[u / kBase % kBase];
  name[7] = kDigits[u % kBase];
  return name;
}
