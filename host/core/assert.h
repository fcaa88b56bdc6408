// Invariant checks. A broken invariant is a programming fault, never bad input:
// input that does not fit answers a status and never reaches an assert.
//
// YOL_ASSERT(condition) aborts with the condition, file and line when the
// condition is false. It is active in the sanitizer build (the one `make test`
// runs: the YOL_SANITIZE option defines YOL_ASSERTS) and compiled out of the
// release build, where the condition is not evaluated (it must have no effect).
//
//   YOL_ASSERT(!parent || parent->finalized);  // a class chain is final before use
//   YOL_ASSERT(head->pool == pool);            // a block goes back to its own pool
#pragma once

#if defined(YOL_ASSERTS)
#include <cstdio>
#include <cstdlib>

namespace yol_assert_detail {
[[noreturn]] inline void fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
  std::fflush(stderr);
  std::abort();
}
}  // namespace yol_assert_detail

#define YOL_ASSERT(condition) \
  ((condition) ? static_cast<void>(0) : ::yol_assert_detail::fail(#condition, __FILE__, __LINE__))
#define YOL_ASSERTS_ACTIVE 1
#else
// Not evaluated, but still compiled, so the condition cannot rot.
#define YOL_ASSERT(condition) static_cast<void>(sizeof(!(condition)))
#define YOL_ASSERTS_ACTIVE 0
#endif
