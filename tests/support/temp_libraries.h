// QUVUSER and QUVHELP in a fresh temporary directory for the life of a test:
// YOL_USER points at <root>/user (made by the host when first written) and
// YOL_HELP at <root>/help (made here when asked). On the way out both settings
// go, the run's libraries end and the whole tree is removed.
#pragma once
#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "host/stores/libraries.h"

namespace testing_support {

class TempLibraries {
 public:
  enum class Help { absent, present };

  // `tag` names the directory (/tmp/yol-<tag>-XXXXXX) so a left-over one shows whose it was.
  explicit TempLibraries(std::string_view tag, Help help = Help::absent) {
    std::string pattern = "/tmp/yol-" + std::string(tag) + "-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    root_ = pattern;
    if (help == Help::present) std::filesystem::create_directories(root_ / "help");
    setenv("YOL_USER", (root_ / "user").c_str(), 1);
    setenv("YOL_HELP", (root_ / "help").c_str(), 1);
  }
  ~TempLibraries() {
    unsetenv("YOL_USER");
    unsetenv("YOL_HELP");
    host_libraries_end();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempLibraries(const TempLibraries&) = delete;
  TempLibraries& operator=(const TempLibraries&) = delete;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

}  // namespace testing_support
