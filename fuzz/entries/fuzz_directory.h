// The directory a fuzz target of the host's files writes in, made once per
// run (/tmp/yol-fuzz-<tag>-XXXXXX), with QUVUSER inside it.
#pragma once
#include <stdlib.h>

#include <string>

inline const std::string& fuzz_directory(const char* tag) {
  static const std::string directory = [tag] {
    std::string pattern = std::string("/tmp/yol-fuzz-") + tag + "-XXXXXX";
    if (!mkdtemp(pattern.data())) __builtin_trap();
    setenv("YOL_USER", (pattern + "/user").c_str(), 1);
    return pattern;
  }();
  return directory;
}
