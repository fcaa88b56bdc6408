// Deferred scheduling: a held task's deletion or poll waits for the end of
// the outermost hold, and is served then; a task not held is served at once.
#include <gtest/gtest.h>

#include "host/core/task_hold.h"

namespace {

class TaskHoldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    task_ = host_task_begin(session_, "PROC");
    saved_ = host_current_task();
    host_set_current_task(task_);
  }
  void TearDown() override {
    host_set_current_task(saved_);
    host_task_end(task_);
    host_session_end(session_);
  }
  Session* session_ = nullptr;
  Task* task_ = nullptr;
  Task* saved_ = nullptr;
};

TEST_F(TaskHoldTest, ADeletionAskedWhileHeldWaitsForTheOutermostHold) {
  {
    TaskHold outer;
    {
      TaskHold inner;
      EXPECT_EQ(wtdelet(task_), 0);
      EXPECT_NE(task_->context, nullptr) << "not under the code that holds it";
    }
    EXPECT_NE(task_->context, nullptr) << "an inner hold's end serves nothing";
    EXPECT_TRUE(host_task_held(task_));
  }
  EXPECT_FALSE(host_task_held(task_));
  EXPECT_EQ(task_->context, nullptr) << "the last hold out deletes the task";
  EXPECT_FALSE(host_task_hold_count(task_).delete_asked);
}

TEST_F(TaskHoldTest, APollAskedWhileHeldIsServedOnceAtTheEnd) {
  {
    TaskHold hold;
    EXPECT_EQ(wtpoll(task_), 0);
    EXPECT_EQ(wtpoll(task_), 0);
    EXPECT_EQ(host_task_hold_count(task_).polls, 0);
  }
  EXPECT_EQ(host_task_hold_count(task_).polls, 1);
  EXPECT_FALSE(host_task_hold_count(task_).poll_asked);
  EXPECT_NE(task_->context, nullptr);
}

TEST_F(TaskHoldTest, ADeletionGoesBeforeAPoll) {
  {
    TaskHold hold;
    wtpoll(task_);
    wtdelet(task_);
  }
  EXPECT_EQ(task_->context, nullptr);
  EXPECT_EQ(host_task_hold_count(task_).polls, 0) << "a deleted task polls no more";
  EXPECT_FALSE(host_task_hold_count(task_).poll_asked);
}

TEST_F(TaskHoldTest, ATaskNotHeldIsServedAtOnce) {
  EXPECT_EQ(wtpoll(task_), 0);
  EXPECT_EQ(host_task_hold_count(task_).polls, 1);
  EXPECT_EQ(wtdelet(task_), 0);
  EXPECT_EQ(task_->context, nullptr);
  EXPECT_NE(wtpoll(nullptr), 0);
  EXPECT_NE(wtdelet(nullptr), 0);
}

TEST_F(TaskHoldTest, AHoldWithoutATaskHoldsNothing) {
  host_set_current_task(nullptr);
  {
    TaskHold hold;
    EXPECT_EQ(hold.release(), 0);
    EXPECT_EQ(hold.release(), 0) << "a hold ends once";
  }
  host_set_current_task(task_);
  EXPECT_FALSE(host_task_held(task_));
}

// The method wrapper: the method runs held, and what was asked during it is
// served as it returns.
Status asks_deletion(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  Task* t = host_current_task();
  EXPECT_TRUE(host_task_held(t));
  wtdelet(t);
  return t->context ? 0 : st::bad_item;  // the context is still there while the method runs
}

TEST_F(TaskHoldTest, AHeldMethodServesWhatWasAskedWhenItReturns) {
  EXPECT_EQ((held<asks_deletion>(nullptr, nullptr, 0, 0, nullptr, nullptr)), 0);
  EXPECT_EQ(task_->context, nullptr);
}

}  // namespace
