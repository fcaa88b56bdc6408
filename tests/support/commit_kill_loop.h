// Kills a writer in the middle of its commits, many times over: a child
// process writes and commits new versions in a loop, and the parent kills it
// after a random delay; after each kill the parent checks what the file holds.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <thread>

namespace testing_support {

// The generations a child writes in round `round`: each version it commits
// is the next of them, so a check can tell which round wrote what it finds.
inline int64_t first_generation(int round) { return (static_cast<int64_t>(round) + 1) * 1'000'000; }

// `rounds` times: runs write_forever(first_generation(round)) in a child,
// which must commit versions until it is killed; kills it with SIGKILL after
// 1 to `max_delay_ms` milliseconds; then calls check(round). Stops at the
// first round whose check fails.
inline void kill_during_commits(int rounds, int max_delay_ms, const std::function<void(int64_t first)>& write_forever,
                                const std::function<void(int round)>& check) {
  std::mt19937 random(20261214);
  std::uniform_int_distribution<int> delay(1, max_delay_ms);
  for (int round = 0; round < rounds; ++round) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      write_forever(first_generation(round));
      _exit(1);  // a writer that stops before it is killed has failed
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the writer failed on its own";
    check(round);
    if (::testing::Test::HasFailure()) return;
  }
}

}  // namespace testing_support
