// The fault-injection hooks and the invariant check.
#include "host/core/faults.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "host/core/anchor.h"
#include "host/core/assert.h"
#include "host/core/log.h"
#include "host/core/memory_check.h"
#include "host/core/pools.h"
#include "support/failure_loop.h"

using namespace testing_support;

namespace {

struct Disarm : ::testing::Test {
  void SetUp() override { faults::reset(); }  // counters from zero
  void TearDown() override { faults::reset(); }
};
using Faults = Disarm;

TEST_F(Faults, TheNthPoolAllocationFailsOnceAndIsCounted) {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  ASSERT_NE(pool, nullptr);
  int64_t live = pool_blocks_live();
  faults::fail_nth(faults::Site::pool_allocation, 2);
  void* a = pool_alloc(pool, 8);
  void* b = pool->allocate(pool, 8, poolflag::zero, nullptr, 0);  // as a module calls it
  void* c = xmrealc(pool, a, 16);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(b, nullptr);
  EXPECT_NE(c, nullptr);
  EXPECT_TRUE(faults::fired(faults::Site::pool_allocation));
  EXPECT_EQ(faults::count(faults::Site::pool_allocation), 3);
  EXPECT_EQ(faults::count(faults::Site::store_write), 0);
  EXPECT_EQ(pool_blocks_live(), live + 1);
  faults::fail_nth(faults::Site::pool_allocation, 1);
  EXPECT_EQ(wmrpc(0, 1024, 0, nullptr), nullptr);  // making a pool counts too
  xmpoold(pool);
  EXPECT_EQ(pool_blocks_live(), live);
}

TEST_F(Faults, AllocationGroupCheckCountsTheBlocksNotGiven) {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  ASSERT_NE(pool, nullptr);
  xmemdef();  // from nothing failed
  faults::fail_nth(faults::Site::pool_allocation, 2);
  void* a = pool_alloc(pool, 8);
  void* b = pool_alloc(pool, 8);
  void* c = xmrealc(pool, a, 16);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(xmemdef(), 1);
  EXPECT_EQ(xmemdef(), 0);  // the check starts again
  faults::fail_nth(faults::Site::pool_allocation, 1);
  EXPECT_EQ(xmrealc(pool, c, 32), nullptr);  // a failed resize counts too
  EXPECT_EQ(xmemdef(), 1);
  xmpoold(pool);
  std::string log;
  host_log_capture(&log);
  xmemmsg();
  host_log_capture(nullptr);
  EXPECT_EQ(log, "ERROR: Out of memory.\n");
}

TEST_F(Faults, DisarmedNothingFails) {
  faults::fail_nth(faults::Site::pool_allocation, 0);
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  for (int i = 0; i < 5; ++i) EXPECT_NE(pool_alloc(pool, 8), nullptr);
  EXPECT_FALSE(faults::fired(faults::Site::pool_allocation));
  EXPECT_EQ(faults::count(faults::Site::pool_allocation), 6);
  xmpoold(pool);
}

// The process's pool is made before any failure can be armed: a first pool
// request that failed left the anchor without one for the process's life, and
// every later request to it failed. Run in a process of its own, so that the
// anchor is made inside it.
TEST(ProcessPoolDeathTest, AFailedFirstAllocationLeavesTheGlobalPoolInPlace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        faults::fail_nth(faults::Site::pool_allocation, 1);
        GlobalAnchor* anchor = host_anchor();
        faults::reset();
        void* block = pool_alloc(anchor->global_pool, 8);
        std::_Exit(block ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The loop itself: it passes an operation that gives back what it took when a
// later allocation fails, and names each kind of fault it is there to catch.
struct PoolEnv {
  Pool* pool = wmrpc(0, 1024, 0, nullptr);
  ~PoolEnv() { xmpoold(pool); }
};

Status two_blocks(PoolEnv& e, bool give_back, bool answer) {
  void* a = pool_alloc(e.pool, 8);
  void* b = a ? pool_alloc(e.pool, 8) : nullptr;
  if (b || !answer) return 0;
  if (give_back) pool_free(e.pool, a);
  return st::out_of_memory;
}

const FailureCase<PoolEnv> kSound{"sound", [](PoolEnv& e) { return two_blocks(e, true, true); }};
const FailureCase<PoolEnv> kSwallows{"swallows", [](PoolEnv& e) { return two_blocks(e, true, false); }};
const FailureCase<PoolEnv> kLeaves{"leaves", [](PoolEnv& e) { return two_blocks(e, false, true); }};

TEST(FailureLoopHelper, PassesASoundOperationAndCatchesFaults) {
  run_failure_loop(kSound);
  EXPECT_NONFATAL_FAILURE(run_failure_loop(kSwallows), "an injected failure answered status 0");
  EXPECT_NONFATAL_FAILURE(run_failure_loop(kLeaves), "pool blocks left behind");
}

#if YOL_ASSERTS_ACTIVE
TEST(InvariantDeathTest, ABlockFreedToAnotherPoolAborts) {
  Pool* one = wmrpc(0, 1024, 0, nullptr);
  Pool* two = wmrpc(0, 1024, 0, nullptr);
  void* block = pool_alloc(one, 8);
  EXPECT_DEATH(pool_free(two, block), "invariant broken: head->pool == pool");
  xmpoold(one);
  xmpoold(two);
}
#endif

}  // namespace
