// The directory a fuzz target of the host's files writes in, made once per
// process under TMPDIR (else /tmp) as yol-fuzz-<tag>-XXXXXX, with the user
// library inside it, and removed when the process ends.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

inline const std::string& fuzz_directory(const char* tag) {
  static const std::string directory = [tag] {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/yol-fuzz-" + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    setenv("YOL_USER", (pattern + "/user").c_str(), 1);
    return pattern;
  }();
  // Removed at exit, after the objects made later (a session) have gone.
  static const struct Remover {
    ~Remover() {
      std::error_code ignored;
      std::filesystem::remove_all(directory, ignored);
    }
  } remover;
  return directory;
}
