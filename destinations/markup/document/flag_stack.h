// The style environments that start events opened, newest last, so that each
// finish event closes what its start opened: one entry per start event, set
// when that start opened an environment. It holds 100 entries; a start beyond
// them is not tracked (the caller flushes and logs it), and a finish with no
// entry closes nothing.
#pragma once
#include <array>
#include <cstdint>

class EnvironmentFlagStack {
 public:
  static constexpr int32_t kDepth = 100;

  // False when the stack is full: nothing is stored.
  bool push(bool opened);
  // False when the stack is empty: nothing is popped. Else *opened is the
  // entry taken off.
  bool pop(bool* opened);
  // Whether the newest entry opened an environment (false when empty).
  bool top_opened() const;
  int32_t depth() const { return count_; }

 private:
  std::array<bool, kDepth> entries_{};
  int32_t count_ = 0;
};
