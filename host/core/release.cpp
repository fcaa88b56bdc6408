/*
 * Hands out one constant release record, its text widths checked at compile time.
 */
#include "host/core/release.h"

const ReleaseRecord& host_release() {
  static constexpr ReleaseRecord kRelease{"1.0     ", "1.00.00M0D12162026"};
  static_assert(kRelease.name.size() == 8 && kRelease.long_text.size() == 18);
  return kRelease;
}
