#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "host/core/sanitizer_suppressions.h"

namespace {

// Every test program runs in a home and a temporary folder of its own
// (/tmp/yol-tests-XXXXXX/home and .../tmp): the user's library a test falls
// back to lives under HOME and the work library under the temporary folder,
// so two builds on one machine never read each other's stores, and a normal
// end removes every work folder a test left open.
class PrivateFolders {
 public:
  PrivateFolders() {
    std::string pattern = "/tmp/yol-tests-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return;  // the run goes on with the machine's folders
    root_ = pattern;
    std::error_code ec;
    std::filesystem::create_directories(root_ / "home", ec);
    std::filesystem::create_directories(root_ / "tmp", ec);
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
  }
  ~PrivateFolders() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  PrivateFolders(const PrivateFolders&) = delete;
  PrivateFolders& operator=(const PrivateFolders&) = delete;

 private:
  std::filesystem::path root_;
};

}  // namespace

int main(int argc, char** argv) {
  PrivateFolders folders;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
