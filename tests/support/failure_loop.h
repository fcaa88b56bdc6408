// The allocation-failure loop: runs an operation with its Nth pool allocation
// failing, for N = 1, 2, 3 ... until the operation gets through without
// reaching the Nth, then does the same with the Nth item-store write failing
// (host/core/faults.h). After each injected failure it checks that
//   - the operation answered a failure status (negative: never 0, never a note),
//     unless the row says it absorbs some failures by design;
//   - no pool block made by the operation is left behind (unless the case says
//     it may keep some, e.g. a cache it filled before the failure);
//   - the case's `previous` check passes (e.g. the store still opens with the
//     previous version of what was being written);
//   - the same operation then succeeds when retried on the same state.
// AddressSanitizer reports any leak or use after free along the way.
//
// Each attempt starts from a fresh Env: a type of the test's own whose
// constructor builds the state the operation needs (a session, a store holding
// the previous version ...) and whose destructor ends it (support/session_env.h
// has a session to start from). Adding a class or an operation is one line in
// the table; object_life runs a class's new, its main method and its delete:
//
//   struct Env : SessionEnv {};                      // state for one attempt
//   Status lay_out(Object* table) { ... }            // a class's main method, called
//   Status rename_node(Env& e) { ... }               // an operation
//   void holds_old_name(Env& e) { ... }              // after a failure: nothing changed
//
//   const FailureCase<Env> kCases[] = {
//       // name         operation                                                    previous
//       {"GENDOC.TABLE", [](Env&) { return object_life("gendoc", "table", {item_text(attr::name, "T")}, lay_out); }},
//       {"node rename",  rename_node,                                                 holds_old_name},
//   };
//   YOL_FAILURE_LOOP(GendocLoop, Env, kCases);
//
// YOL_FAILURE_LOOP makes one test per row (Table/GendocLoop.<...>/<row name>),
// so ctest runs the rows in parallel and a fault names its row. A row that
// keeps what it made (an object the retry makes again) names a `release` that
// frees it; `release` runs after every success, the retry's too. Each row
// prints how many allocations and writes it went through.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/classes/classes.h"
#include "host/core/faults.h"
#include "host/core/narrowing.h"
#include "host/core/pools.h"
#include "host/core/status.h"

namespace testing_support {

template <class Env>
struct FailureCase {
  const char* name;
  Status (*operation)(Env&);
  void (*previous)(Env&) = nullptr;  // after a failure: what was there is still there
  void (*release)(Env&) = nullptr;   // after a success: free what the operation made
  bool keeps_blocks = false;         // a failure may leave pool blocks (caches) behind
  // The operation may absorb a failure by design (a table that stays smaller
  // when it cannot grow) and answer success; the operation's own checks of
  // what it made must then catch a result that is not whole.
  bool absorbs = false;
};

template <class Env>
void PrintTo(const FailureCase<Env>& c, std::ostream* os) {
  *os << c.name;
}

// The life of one object as one operation: new with the attributes given, then
// `main` (when given), then delete. The object is deleted whatever `main`
// answered; the answer is the first failure.
inline Status object_life(std::string_view package, std::string_view cls, std::vector<AttributeItem> attributes = {},
                          const std::function<Status(Object*)>& main = nullptr,
                          const AttributeItem* placement = nullptr) {
  Object* o = nullptr;
  Status s = host_new_inst(package, cls, &o, placement, size32(attributes.size()), attributes.data());
  if (failed(s)) return s;
  if (!o) return st::out_of_memory;
  Status ran = main ? main(o) : 0;
  Status deleted = host_delete(o);
  return failed(ran) ? ran : deleted;
}

// Disarms every injected failure when it goes, whatever happened in between.
struct FaultsDisarmed {
  FaultsDisarmed() { faults::reset(); }
  ~FaultsDisarmed() { faults::reset(); }
  FaultsDisarmed(const FaultsDisarmed&) = delete;
  FaultsDisarmed& operator=(const FaultsDisarmed&) = delete;
};

inline const char* site_name(faults::Site site) {
  return site == faults::Site::pool_allocation ? "pool allocation" : "item-store write";
}

enum class Attempt { got_through, failed_soundly, fault };

// One attempt with the nth event of site failing.
template <class Env>
Attempt failure_attempt(const FailureCase<Env>& c, faults::Site site, int64_t n) {
  SCOPED_TRACE(::testing::Message() << c.name << ": " << site_name(site) << " " << n << " fails");
  Env env;
  if (::testing::Test::HasFatalFailure()) return Attempt::fault;
  FaultsDisarmed disarmed;
  int64_t blocks_before = pool_blocks_live();
  faults::fail_nth(site, n);
  Status s = c.operation(env);
  bool fired = faults::fired(site);
  faults::reset();
  if (!fired) {
    EXPECT_FALSE(failed(s)) << "status " << std::hex << s << " without an injected failure";
    if (c.release) c.release(env);
    return failed(s) ? Attempt::fault : Attempt::got_through;
  }
  if (c.absorbs && !failed(s)) {
    if (c.release) c.release(env);
    return ::testing::Test::HasFailure() ? Attempt::fault : Attempt::failed_soundly;
  }
  bool sound = failed(s);
  EXPECT_TRUE(sound) << "an injected failure answered status " << std::hex << s;
  if (!c.keeps_blocks && pool_blocks_live() != blocks_before) {
    sound = false;
    ADD_FAILURE() << "pool blocks left behind: " << pool_blocks_live() - blocks_before;
  }
  if (c.previous) c.previous(env);
  if (failed(s)) {
    Status again = c.operation(env);
    EXPECT_FALSE(failed(again)) << "the retry answered status " << std::hex << again;
    if (failed(again)) sound = false;
    else if (c.release) c.release(env);
  }
  return sound && !::testing::Test::HasFailure() ? Attempt::failed_soundly : Attempt::fault;
}

// Runs the case's loop over pool allocations, then over item-store writes.
// Stops at the first attempt that shows a fault, so one fault reports once.
template <class Env>
void run_failure_loop(const FailureCase<Env>& c, int64_t limit = 20000) {
  for (faults::Site site : {faults::Site::pool_allocation, faults::Site::store_write}) {
    int64_t n = 1;
    Attempt a = Attempt::failed_soundly;
    while (n <= limit && (a = failure_attempt(c, site, n)) == Attempt::failed_soundly) ++n;
    if (a == Attempt::fault) return;
    EXPECT_LE(n, limit) << c.name << ": still failing after " << limit << " " << site_name(site) << "s";
    std::printf("[ loop     ] %s: %lld %ss\n", c.name, static_cast<long long>(n - 1), site_name(site));
  }
}

// A row's name as a test name: letters and digits, anything else an underscore.
inline std::string failure_case_test_name(const char* name) {
  std::string out;
  for (const char* p = name; *p; ++p) out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return out;
}

}  // namespace testing_support

// One test per row of `table` (an array of FailureCase<Env>), in the suite
// `Suite`/Table.
#define YOL_FAILURE_LOOP(Suite, Env, table)                                                         \
  class Suite : public ::testing::TestWithParam<::testing_support::FailureCase<Env>> {};           \
  TEST_P(Suite, GetsThroughEveryInjectedFailure) { ::testing_support::run_failure_loop(GetParam()); } \
  INSTANTIATE_TEST_SUITE_P(Table, Suite, ::testing::ValuesIn(table),                               \
                           [](const auto& info) {                                                  \
                             return ::testing_support::failure_case_test_name(info.param.name);    \
                           })
