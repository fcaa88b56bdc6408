// The allocation-failure loop over the control blocks: the session block that
// session start builds (with its server, statement object and path manager)
// and a task's block with its string store, each built in a fresh session with
// its Nth pool allocation failing until it gets through (see
// support/failure_loop.h). A block that could not be built whole is not kept.
#include "host/core/tasks.h"
#include "support/failure_loop.h"
#include "support/session_env.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {

// A block that is there afterwards answers success, and must be whole; none
// answers a failure. A session block whose start failed stays, to be rebuilt
// by the next start (what the failed start took is released then): its blocks
// are kept. A start that cannot register the results-window messenger logs it
// and goes on without one: that failure is absorbed.
Status session_block(SessionEnv&) {
  SessionControlBlock* b = yoltini(nullptr);
  if (!b) return st::no_session_block;
  EXPECT_NE(b->server.object, nullptr);
  EXPECT_NE(b->statement, nullptr);
  EXPECT_NE(b->crc_table, nullptr);
  EXPECT_NE(b->static_graph, nullptr);
  EXPECT_NE(b->preferences, nullptr);
  EXPECT_NE(b->block_pool, nullptr);
  EXPECT_NE(b->destination_preferences.entries, nullptr);
  return 0;
}

const FailureCase<SessionEnv> kSessionCases[] = {
    // name           operation      previous  release  keeps_blocks  absorbs
    {"session block", session_block, nullptr, nullptr, true, true},
};

YOL_FAILURE_LOOP(SessionBlockLoop, SessionEnv, kSessionCases);

// A session whose block is built: a task block is all the operation builds.
struct TaskEnv : SessionEnv {
  TaskEnv() { EXPECT_NE(yoltini(nullptr), nullptr); }
};

Status task_block(TaskEnv& e, int32_t kind) {
  TaskControlBlock* b = yolilcb(e.session->context, kind);
  if (!b) return st::no_task_block;
  EXPECT_EQ(b->kind, kind);
  if (kind == tcbkind::procedure) {
    EXPECT_NE(b->string_manager, nullptr);
  }
  return 0;
}

const FailureCase<TaskEnv> kTaskCases[] = {
    // name                   operation
    {"procedure task block", [](TaskEnv& e) { return task_block(e, tcbkind::procedure); }},
    {"destination task block", [](TaskEnv& e) { return task_block(e, tcbkind::destination); }},
};

YOL_FAILURE_LOOP(TaskBlockLoop, TaskEnv, kTaskCases);

}  // namespace
