// Kills a child process in the middle of its work, for tests that check what a
// writer interrupted without warning leaves behind.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "host/faults.h"

namespace testing_support {

// Runs `work` in a child process that reports through a pipe when it is done
// and then waits, whatever it holds still open, until it is killed with
// SIGKILL. Fails the test when `work` fails or the child ends on its own.
inline void kill_while_writing(const std::function<bool()>& work) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    if (!work()) _exit(1);
    char c = 'x';
    if (write(fds[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char c = 0;
  ssize_t got = read(fds[0], &c, 1);
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(got, 1) << "the child failed before it was in the middle of its writing";
  ASSERT_TRUE(WIFSIGNALED(status));
}

// Runs `work` in a child process that is killed when it reaches its nth
// item-store write (before that write happens). True when the child was
// killed there; false when `work` got through without reaching it (the
// caller's loop over n ends). Fails the test when the child ends otherwise.
inline int& crash_pipe() {
  static int fd = -1;
  return fd;
}
inline bool kill_at_store_write(int64_t n, const std::function<void()>& work) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  EXPECT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    crash_pipe() = fds[1];
    faults::stop_at_nth(faults::Site::store_write, n, [] {
      char c = 'x';
      if (write(crash_pipe(), &c, 1) != 1) _exit(1);
      for (;;) pause();
    });
    work();
    faults::stop_at_nth(faults::Site::store_write, 0, nullptr);
    char c = 'd';
    if (write(fds[1], &c, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char c = 0;
  ssize_t got = read(fds[0], &c, 1);
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(got, 1) << "the child failed before it was in the middle of its writing";
  return got == 1 && c == 'x';
}

}  // namespace testing_support
