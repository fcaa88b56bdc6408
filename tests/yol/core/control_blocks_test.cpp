/*
 * Checks how yoltini builds the session block and yolggcb hands it out, and how yolilcb does the
 * same for the block of a task. Class doubles count creations and deletions, which shows whether a
 * second call reused a block and what teardown released. The doubles have to be registered before
 * the call that creates objects of their classes. Ending the context or the task then runs the
 * release code, and the counts are read after that.
 */
#include "yol/include/control_blocks.h"

#include <gtest/gtest.h>

#include "support/yol_session.h"

using namespace testing_support;

namespace {
using ControlBlocks = YolSession;

TEST_F(ControlBlocks, SessionStartIsBuiltOnceWithItsFixedParts) {
  with_doubles();
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(yoltini(nullptr), b);
  EXPECT_EQ(yolggcb(nullptr), b);
  EXPECT_EQ(double_counts()["YOL.SERVER"].news, 1);
  EXPECT_EQ(double_counts()["YOL.STATEMENT"].news, 1);
  EXPECT_EQ(b->context->name, "YOL");
  EXPECT_EQ(b->decimals_limit, -1);
  // Entry 1 of a CRC-32 table that works from the high bit is the polynomial itself: 1 starts in
  // the top byte, and the eighth left shift carries it out and XORs the polynomial in. Entry 255
  // checks the far end of the table.
  EXPECT_EQ(b->crc_table[1], 0x04C11DB7u);
  EXPECT_EQ(b->crc_table[255], 0xB1F740B4u);
  EXPECT_EQ(std::string(b->static_graph->name.text, 6), "STATIC");
  EXPECT_EQ(b->static_graph->kind, 2);
  EXPECT_EQ(b->escape_char, 0x03);
  EXPECT_EQ(b->escape_off, 0);
  EXPECT_EQ(b->function_open, '{');
  EXPECT_EQ(b->function_close, '}');
  EXPECT_EQ(b->fourth_char, '.');
  EXPECT_EQ(std::string(b->graph_options.image_format.text, b->graph_options.image_format.length), "STATIC");
  EXPECT_EQ(b->graph_options.antialias, antialias::on);
  EXPECT_EQ(b->preferences[28].message, 684);
  // The messenger task was started for the session.
  bool messenger = false;
  for (auto& t : session_->tasks) messenger |= (t->name == "QUVODR" && t->started && t->priority == 3);
  EXPECT_TRUE(messenger);
}

TEST_F(ControlBlocks, ExecutiveSuffixIsCutToTwelveCharacters) {
  with_doubles();
  // Twenty letters go in and A to L, the first twelve, come out behind "YOL_".
  host_set_executive_value(session_, "__EXECUTIVE_SUFFIX", "ABCDEFGHIJKLMNOPQRST");
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->context->name, "YOL_ABCDEFGHIJKL");
}

TEST_F(ControlBlocks, SessionEndTearsDownAndLeavesNoBlock) {
  with_doubles();
  SessionControlBlock* b = yoltini(nullptr);
  ASSERT_NE(b, nullptr);
  host_context_end(b->context);  // runs the exit handler
  EXPECT_EQ(yolggcb(nullptr), nullptr);
  EXPECT_EQ(double_counts()["YOL.SERVER"].deletes, 1);
  EXPECT_EQ(double_counts()["YOL.STATEMENT"].deletes, 1);
}

TEST_F(ControlBlocks, WithoutAServerSessionStartFailsAndIsRebuiltLater) {
  add_double("STATEMENT");
  // Routing the class to a module that lacks it makes creating the server fail, while the
  // statement double still works.
  host_catalog_route("yol", "server", "testmod");  // a module that has no server class
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(yoltini(nullptr), nullptr);
  host_log_capture(nullptr);
  EXPECT_NE(log.find("ERROR: "), std::string::npos) << log;
  auto* stale = yolggcb(nullptr);
  ASSERT_NE(stale, nullptr);  // published, but without a server
  // With the double in place the next start can succeed. Getting the same address back matters to
  // callers that kept the pointer from the failed start.
  add_double("SERVER");
  SessionControlBlock* b = yoltini(nullptr);
  EXPECT_EQ(b, stale);  // rebuilt in place
  EXPECT_NE(b->server.object, nullptr);
}

TEST_F(ControlBlocks, TaskBlocksByKind) {
  with_doubles();
  Task* t = host_task_begin(session_, "PROC");
  EXPECT_EQ(yolilcb(t->context, 3), nullptr);
  int64_t h = 0;
  // The lookup by name shows that the refused kind left no block behind under the task's context,
  // which a null return alone would not prove.
  EXPECT_TRUE(failed(xytngl(t->context, 2, "__YOL_LCB", 9, &h)));  // kind 3 created nothing

  TaskControlBlock* procedure = yolilcb(t->context, 1);
  ASSERT_NE(procedure, nullptr);
  EXPECT_EQ(procedure->kind, 1);
  EXPECT_NE(procedure->string_manager, nullptr);
  // The manager works in the block's own string pool, not in a second one.
  EXPECT_EQ(procedure->string_manager->pool, procedure->string_pool);
  EXPECT_EQ(yolilcb(t->context, 1), procedure);

  Task* dest = host_task_begin(session_, "DEST");
  TaskControlBlock* d = yolilcb(dest->context, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, 0);
  EXPECT_EQ(double_counts()["YOL.STRING_MANAGER"].news, 1);  // kind 0 gets none
}

TEST_F(ControlBlocks, TaskEndDeletesPrincipalAndStringManager) {
  with_doubles();
  add_double("MANAGER");
  Task* t = host_task_begin(session_, "PROC");
  TaskControlBlock* b = yolilcb(t->context, 1);
  ASSERT_NE(b, nullptr);
  Object* manager = nullptr;
  ASSERT_EQ(host_new_inst("yol", "manager", &manager, nullptr), 0);
  // The principal is set by hand here; the block then owns it, and ending the task deletes it with
  // the item id checked below.
  b->principal = manager;
  host_task_end(t);
  EXPECT_EQ(double_counts()["YOL.MANAGER"].deletes, 1);
  EXPECT_EQ(double_counts()["YOL.MANAGER"].last_delete_item, 573);
  EXPECT_EQ(double_counts()["YOL.STRING_MANAGER"].deletes, 1);
  EXPECT_EQ(double_counts()["YOL.STRING_MANAGER"].last_delete_item, 1863);
}
}  // namespace
