// A document method holds the caller's task: a poll the host asks for while
// the method runs (here, just before its first store write) is served when
// the method returns, not inside it.
#include "host/core/faults.h"
#include "host/core/task_hold.h"
#include "document_fixture.h"

namespace document_test {
namespace {

struct SeenInside {
  bool asked = false;
  bool held = false;
  int64_t polls = -1;
};
SeenInside g_seen;

void ask_poll() {
  Task* task = host_current_task();
  g_seen.asked = true;
  g_seen.held = host_task_held(task);
  g_seen.polls = task ? host_task_hold_count(task).polls : -1;
  wtpoll(task);
}

using DocumentTaskHold = DocumentTest;

TEST_F(DocumentTaskHold, APollAskedDuringAMethodIsServedAsItReturns) {
  Task* task = host_current_task();
  ASSERT_NE(task, nullptr);
  const int64_t before = host_task_hold_count(task).polls;
  g_seen = {};
  faults::stop_at_nth(faults::Site::store_write, 1, ask_poll);
  Object* d = document({item_text(attr::name, "Work.Held"), item_i32(attr::access, 2)});
  faults::reset();
  ASSERT_NE(d, nullptr) << log_;
  ASSERT_TRUE(g_seen.asked) << "the document wrote its store";
  EXPECT_TRUE(g_seen.held) << "the method holds the task";
  EXPECT_EQ(g_seen.polls, before) << "not served inside the method";
  EXPECT_EQ(host_task_hold_count(task).polls, before + 1) << "served as the method returned";
  EXPECT_FALSE(host_task_held(task));
  EXPECT_EQ(release(d), 0);
}

}  // namespace
}  // namespace document_test
