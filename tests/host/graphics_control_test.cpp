// The graphics control block: one per task context, made on first use with
// blank names, found again by later calls, and none without a current task.
#include <gtest/gtest.h>

#include <string_view>

#include "host/graphics/graphics_control.h"
#include "host/core/tasks.h"

namespace {

TEST(GraphicsControl, OneBlockPerTaskMadeBlank) {
  Session* session = host_session_begin("T");
  GraphicsControlBlock* main_block = gzcomget();
  ASSERT_NE(main_block, nullptr);
  EXPECT_EQ(gzcomget(), main_block);
  for (std::string_view name : {std::string_view(main_block->device, 8), std::string_view(main_block->target_device, 8),
                                std::string_view(main_block->background, 8)})
    EXPECT_EQ(name, "        ");
  EXPECT_EQ(main_block->options, 0);
  EXPECT_EQ(main_block->width_set, 0);
  main_block->options = gcb::layout_table;

  Task* procedure = host_task_begin(session, "PROC");
  ASSERT_NE(procedure, nullptr);
  Task* saved = host_current_task();
  host_set_current_task(procedure);
  GraphicsControlBlock* own = gzcomget();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(own, main_block);
  EXPECT_EQ(own->options, 0);
  host_set_current_task(saved);
  host_task_end(procedure);

  EXPECT_EQ(gzcomget(), main_block);
  EXPECT_EQ(gzcomget()->options, gcb::layout_table);
  host_session_end(session);
}

TEST(GraphicsControl, NoneWithoutATask) {
  Task* saved = host_current_task();
  host_set_current_task(nullptr);
  EXPECT_EQ(gzcomget(), nullptr);
  host_set_current_task(saved);
}

}  // namespace
