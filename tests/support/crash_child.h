// Kills a child process in the middle of its work, for tests that check what a
// writer interrupted without warning leaves behind.
#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "host/core/faults.h"

namespace testing_support {

// The pipe through which a child reports where it is.
inline int& crash_pipe() {
  static int fd = -1;
  return fd;
}

// The child says where it is ('x' in the middle of its writing, 'd' done) and
// waits until it is killed.
[[noreturn]] inline void report_and_wait(char where) {
  if (write(crash_pipe(), &where, 1) != 1) _exit(1);
  for (;;) pause();
}

// Runs `child` in a forked process, reads the one byte it reports, then kills
// it with SIGKILL and reaps it. The byte read (0 when the child reported
// nothing), and whether the child was ended by the signal.
inline char run_and_kill(const std::function<void()>& child, bool* signalled) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  EXPECT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    crash_pipe() = fds[1];
    child();
    _exit(1);
  }
  close(fds[1]);
  char c = 0;
  if (read(fds[0], &c, 1) != 1) c = 0;
  close(fds[0]);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  *signalled = WIFSIGNALED(status);
  return c;
}

// Runs `work` in a child process that reports through a pipe when it is done
// and then waits, whatever it holds still open, until it is killed with
// SIGKILL. Fails the test when `work` fails or the child ends on its own.
inline void kill_while_writing(const std::function<bool()>& work) {
  bool signalled = false;
  const char c = run_and_kill(
      [&] {
        if (!work()) _exit(1);
        report_and_wait('x');
      },
      &signalled);
  ASSERT_EQ(c, 'x') << "the child failed before it was in the middle of its writing";
  ASSERT_TRUE(signalled);
}

// Runs `work` in a child process that is killed when it reaches its nth
// item-store write (before that write happens). True when the child was
// killed there; false when `work` got through without reaching it (the
// caller's loop over n ends). Fails the test when the child ends otherwise.
inline bool kill_at_store_write(int64_t n, const std::function<void()>& work) {
  bool signalled = false;
  const char c = run_and_kill(
      [&] {
        faults::stop_at_nth(faults::Site::store_write, n, [] { report_and_wait('x'); });
        work();
        faults::stop_at_nth(faults::Site::store_write, 0, nullptr);
        report_and_wait('d');
      },
      &signalled);
  EXPECT_TRUE(c == 'x' || c == 'd') << "the child ended before it reported";
  EXPECT_TRUE(signalled);
  return c == 'x';
}

}  // namespace testing_support
