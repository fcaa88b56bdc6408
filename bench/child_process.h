// Measuring a run in a process of its own: this benchmark program started
// again with one environment variable set, which makes it do one run, print
// one number and exit before the benchmarks start.
#pragma once
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench_child {

// The peak resident size of this process's own memory, in kilobytes. Not
// ru_maxrss: Linux carries that across exec from the spawning process
// (posix_spawn shares its memory until the exec), so a child would report its
// parent's peak.
inline long peak_kb() {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (!f) return -1;
  long kb = -1;
  char line[256];
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "VmHWM:", 6) == 0) kb = std::atol(line + 6);
  std::fclose(f);
  return kb;
}

// This program again with NAME=VALUE added to its environment; the number it
// prints, or -1.
inline long run_self(const std::string& name, const std::string& value) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<std::string> env_texts;
  for (char** e = environ; *e; ++e) env_texts.emplace_back(*e);
  env_texts.push_back(name + "=" + value);
  std::vector<char*> env;
  for (std::string& t : env_texts) env.push_back(t.data());
  env.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv, env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  std::string answer;
  char buffer[64];
  for (ssize_t n; spawned == 0 && (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, size_t(n));
  close(pipe_fds[0]);
  int wstatus = 0;
  if (spawned == 0) waitpid(pid, &wstatus, 0);
  return answer.empty() ? -1 : std::atol(answer.c_str());
}

}  // namespace bench_child
