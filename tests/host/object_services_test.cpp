// xobfnd (a method's routine found once and then called directly), xobmksb
// (the request named in a message) and xalpnam (the running procedure).
#include <gtest/gtest.h>

#include "host/core/log.h"
#include "host/classes/object_services.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

using namespace testing_support;

namespace {
int g_calls = 0;
std::vector<std::string> g_heard;

// A dependent's update: the ids of the items it hears.
Status heard(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  std::string ids;
  for (int32_t i = 0; i < count; ++i) ids += (i ? " " : "") + std::to_string(items[i].id);
  g_heard.push_back(ids);
  return 0;
}

Status counting(Object*, ClassRecord*, int32_t selector, int32_t, AttributeItem*, Callable*) {
  ++g_calls;
  return selector;
}

class ObjectServices : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    g_calls = 0;
    add_test_class({"TST", "BASE", "BASE.OBJECT", 8, {{sel::model, counting, 1}, {sel::unlink, nullptr, 1}}, {}});
    add_test_class({"TST", "DERIVED", "TST.BASE", 8, {}, {}});
    ASSERT_EQ(host_new_inst("tst", "derived", &object_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(object_);
    host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
  }
  Session* session_ = nullptr;
  Object* object_ = nullptr;
};

TEST_F(ObjectServices, FindsTheRoutineAParentBinds) {
  Callable* routine = nullptr;
  ClassRecord* context = nullptr;
  ASSERT_EQ(xobfnd(object_, sel::model, &routine, &context), 0);
  ASSERT_NE(routine, nullptr);
  EXPECT_EQ(context->layout->name, "TST.BASE");
  EXPECT_EQ(xobcall(object_, routine, context, 0, nullptr), sel::model);
  EXPECT_EQ(g_calls, 1);
  // Declared without a routine: found as nothing, and calling it answers 0.
  ASSERT_EQ(xobfnd(object_, sel::unlink, &routine, &context), 0);
  EXPECT_EQ(routine, nullptr);
  EXPECT_EQ(xobcall(object_, routine, context, 0, nullptr), 0);
  EXPECT_EQ(xobfnd(object_, sel::setup, &routine, &context), st::no_method);
}

// A change notice (128): the event, an aspect (126) that picks the
// dependents and a value (129) stay with the notice; the rest reach update.
TEST_F(ObjectServices, ChangeNoticesReachTheDependentsOfTheirAspect) {
  g_heard.clear();
  add_test_class({"TST", "LISTENER", "BASE.OBJECT", 8, {{sel::update, heard, 1}}, {}});
  Object* every = nullptr;
  Object* other = nullptr;
  ASSERT_EQ(host_new_inst("tst", "listener", &every, nullptr), 0);
  ASSERT_EQ(host_new_inst("tst", "listener", &other, nullptr), 0);
  ASSERT_EQ(send(object_, sel::add_dependent, item_obj(0, every)), 0);
  ASSERT_EQ(send(object_, sel::add_dependent, item_obj(0, other), item_i32(attr::aspect, -666)), 0);
  int32_t record = 0;
  ASSERT_EQ(send(object_, sel::changed, item_i32(0, 428), item_i32(attr::notify_value, -1),
                 item_ptr(attr::output_interface, &record)),
            0);
  EXPECT_EQ(g_heard, std::vector<std::string>{"505"});  // only the dependent of every aspect
  g_heard.clear();
  ASSERT_EQ(send(object_, sel::changed, item_i32(0, 512), item_i32(attr::aspect, -666),
                 item_i32(attr::notify_value, -1), item_obj(0, object_)),
            0);
  EXPECT_EQ(g_heard, (std::vector<std::string>{"0", "0"}));
  host_delete(every);
  host_delete(other);
}

TEST_F(ObjectServices, NamesTheRequestInTheMessage) {
  xobmksb(object_->cls, sel::model);
  EXPECT_NE(host_status_text(st::make(0x80008021u)).find("TST.DERIVED.model"), std::string::npos);
}

TEST_F(ObjectServices, RunningProcedureName) {
  char name[8];
  int32_t length = -1;
  EXPECT_NE(xalpnam(session_->context, name, sizeof name, &length), 0);
  EXPECT_EQ(length, 0);
  host_set_procedure_name(session_->context, "TABULATE_X");
  TaskContext* inner = nullptr;
  ASSERT_EQ(xytrcrt(session_->context, "inner", 5, 0, &inner), 0);
  ASSERT_EQ(xalpnam(inner, name, sizeof name, &length), 0);  // found in an enclosing context
  EXPECT_EQ(std::string(name, static_cast<size_t>(length)), "TABULATE");  // cut to the room given
  host_set_procedure_name(session_->context, "");
  EXPECT_NE(xalpnam(inner, name, sizeof name, &length), 0);
}

// A sub-context handle is live from its making to its end; a test may mark
// it dead; deleting it ends its own sub-contexts too, and a root context or
// a handle already ended is refused and left alone.
TEST_F(ObjectServices, SubContextsLiveUntilDeleted) {
  TaskContext* outer = nullptr;
  TaskContext* inner = nullptr;
  ASSERT_EQ(xytrcrt(session_->context, "_S_OUTER", 8, 1024, &outer), 0);
  ASSERT_EQ(xytrcrt(outer, "_S_INNER", 8, 1024, &inner), 0);
  EXPECT_TRUE(xytrhdl(outer));
  EXPECT_TRUE(xytrhdl(inner));
  EXPECT_FALSE(xytrhdl(nullptr));
  host_context_mark_dead(inner, true);
  EXPECT_FALSE(xytrhdl(inner));
  host_context_mark_dead(inner, false);
  EXPECT_TRUE(xytrhdl(inner));
  EXPECT_EQ(xytrdel(session_->context), st::bad_item);
  EXPECT_TRUE(xytrhdl(session_->context));
  EXPECT_EQ(xytrdel(outer), 0);
  EXPECT_FALSE(xytrhdl(outer));
  EXPECT_FALSE(xytrhdl(inner));
  EXPECT_EQ(xytrdel(outer), st::bad_item);
}

}  // namespace
