// What the autocorrelation and cross-correlation units share: their quotient
// and the allocation group their arrays come from.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/core/memory_check.h"
#include "host/core/pools.h"
#include "subs/numeric_constants.h"

// The guarded quotient, but a nonzero a over 0 is missing.
inline double series_quotient(double a, double b) {
  if (numeric_unusable(a) || numeric_unusable(b)) return numeric_missing();
  if (b == 0) return a == 0 ? 0 : numeric_missing();
  if (std::fabs(b) >= 1 || std::fabs(a) < std::fabs(b) * numk::big) return a / b;
  return (a > 0) == (b > 0) ? numk::big : -numk::big;
}

// Allocations of one group from the caller's pool, given back together when
// any of them failed: close() asks the host's allocation-group check.
class SeriesGroup {
 public:
  explicit SeriesGroup(Pool* pool) : pool_(pool) { xmemdef(); }
  template <typename T>
  T* take(int64_t count) {
    void* p = pool_alloc(pool_, count * int64_t(sizeof(T)));
    if (p) taken_.push_back(p);
    return static_cast<T*>(p);
  }
  // The failed blocks (0: the group stands); a failed group is freed.
  int64_t close() {
    const int64_t failed = xmemdef();
    if (failed)
      for (void* p : taken_) pool_free(pool_, p);
    return failed;
  }

 private:
  Pool* pool_;
  std::vector<void*> taken_;
};
