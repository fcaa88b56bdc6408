// What xmllint's HTML parser says of a file, run without a shell: empty when
// it has nothing to complain of.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Runs the parser as a child process with its stderr sent to a report file, waits for it, then
// returns that file's text.
extern char** environ;

namespace html_test {
inline std::string html_reader_says(const std::filesystem::path& file, const std::filesystem::path& report) {
  const std::string name = file.string();
  const char* argv[] = {"xmllint", "--html", "--noout", name.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Truncating lets a test reuse one report path without complaints from an earlier run showing
  // up.
  posix_spawn_file_actions_addopen(&actions, 2, report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "xmllint", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return "xmllint could not be started";
  int status = 0;
  // The report is complete only once the child has ended.
  waitpid(pid, &status, 0);
  std::ifstream in(report, std::ios::binary);
  std::stringstream said;
  said << in.rdbuf();
  std::string out = said.str();
  // Keeps a silent failure from reading as success; the number is the raw wait status, so on Linux
  // exit code 1 shows as 256.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "exit status " + std::to_string(status);
  return out;
}
}  // namespace html_test
