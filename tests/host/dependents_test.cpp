// Dependents of base objects: registered under an aspect, told of a deletion
// notice through their `update`, withdrawn, and forgotten when either side is
// deleted, even while a notice is going round.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

using namespace testing_support;

namespace {
std::vector<std::string>& heard() {
  static std::vector<std::string> h;
  return h;
}

// Records the notice; a value of 4 makes the dependent delete itself.
Status listener_update(Object* self, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  const int32_t value = count > 1 ? item_int(items[1]) : -1;
  heard().push_back(std::to_string(items[0].id) + ":" + std::to_string(value));
  return value == 4 ? host_delete(self) : 0;
}

// Records an event heard as itself: "selector|id=value,..." with a list
// continuation followed one level.
Status listener_event(Object*, ClassRecord*, int32_t selector, int32_t count, AttributeItem* items, Callable*) {
  std::string line = std::to_string(selector) + "|";
  for (const AttributeItem& it : std::span(items, static_cast<size_t>(count))) {
    if (it.id == kContinueList && it.type == ty::list) {
      for (const AttributeItem& inner : std::span(it.p.items, it.v.counted.len))
        line += std::to_string(inner.id) + "=" + std::to_string(item_int(inner)) + ",";
      continue;
    }
    line += std::to_string(it.id) + "=" + std::to_string(item_int(it)) + ",";
  }
  heard().push_back(line);
  return 0;
}

class Dependents : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    heard().clear();
    add_test_class({"TST", "LISTENER", "BASE.OBJECT", 8,
                    {{sel::update, listener_update, 1}, {sel::row_start, listener_event, 1}}, {}});
    ASSERT_EQ(host_new_inst("base", "object", &model_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(model_);
    host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
  }
  Object* listener(int32_t aspect = -1) {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("tst", "listener", &o, nullptr), 0);
    EXPECT_EQ(send(model_, sel::add_dependent, item_obj(0, o), item_i32(attr::aspect, aspect)), 0);
    return o;
  }
  Status notice(int32_t aspect, int32_t value) {
    return send(model_, sel::deleting, item_i32(attr::reader_items, aspect), item_obj(attr::adapter_object, model_),
                item_i32(0, value));
  }
  Session* session_ = nullptr;
  Object* model_ = nullptr;
};

TEST_F(Dependents, ANoticeReachesEveryDependentOfItsAspectOnce) {
  Object* every = listener();
  Object* seven = listener(7);
  Object* eight = listener(8);
  send(model_, sel::add_dependent, item_obj(0, every));  // a second registration changes nothing
  ASSERT_EQ(notice(7, 1), 0);
  EXPECT_EQ(heard(), (std::vector<std::string>{"776:1", "776:1"}));
  heard().clear();
  ASSERT_EQ(send(model_, sel::remove_dependent, item_obj(0, every)), 0);
  ASSERT_EQ(notice(-1, 1), 0);
  EXPECT_EQ(heard().size(), 2u);  // seven and eight, no longer every
  for (Object* o : {every, seven, eight}) host_delete(o);
  heard().clear();
  ASSERT_EQ(notice(-1, 1), 0);  // deleted dependents are forgotten
  EXPECT_TRUE(heard().empty());
}

TEST_F(Dependents, DependentsMayDeleteThemselvesWhileTheyHear) {
  listener();
  listener();
  ASSERT_EQ(notice(-1, 4), 0);
  EXPECT_EQ(heard().size(), 2u);
  heard().clear();
  ASSERT_EQ(notice(-1, 1), 0);
  EXPECT_TRUE(heard().empty());
}
// An event sent under an aspect: a dependent that registered to hear events
// gets the event's selector with its items (a 129 list continuing them); one
// that did not gets `update`; one of another aspect nothing.
TEST_F(Dependents, ADependentThatHearsEventsGetsTheEventItself) {
  Object* doc = nullptr;
  ASSERT_EQ(host_new_inst("tst", "listener", &doc, nullptr), 0);
  ASSERT_EQ(send(model_, sel::add_dependent, item_obj(0, doc), item_i32(attr::aspect, 765),
                 item_i32(attr::hears_events, 1)),
            0);
  Object* plain = listener(765);
  Object* other = listener(776);
  AttributeItem cells[] = {item_i32(153, 5), item_i32(380, 6)};
  ASSERT_EQ(send(model_, sel::changed, item_i32(0, sel::row_start), item_i32(attr::aspect, 765),
                 item_i32(836, 2), item_list(attr::notify_value, cells, 2)),
            0);
  EXPECT_EQ(heard(), (std::vector<std::string>{"835|836=2,153=5,380=6,", "836:-1"}));
  for (Object* o : {doc, plain, other}) host_delete(o);
}
}  // namespace
