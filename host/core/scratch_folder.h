// ScratchFolder: a folder of its own for files that live only while one
// piece of work runs (a graph drawn and read back), made with mkdtemp so its
// name cannot be guessed beforehand, and removed with all it holds when the
// object goes. An empty path() says it could not be made.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

class ScratchFolder {
 public:
  // `pattern`: the folder's path ending in six 'X' characters.
  explicit ScratchFolder(std::string pattern) {
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
