/*
 * Tests yoladvl, which stores an item in an associative array under a key, and yolscvl, which
 * looks it up and can go on through parent arrays. A stored item is either a copy or a reference
 * to the caller's own item, and a lookup that finds nothing returns an item of zero bytes. The
 * fixture opens a host session for the objects, and its helpers make arrays and link them into
 * chains.
 */
#include "yol/core/keyed_values.h"

#include <gtest/gtest.h>

#include <cstring>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"

namespace {
class KeyedValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { session_ = host_session_begin("T"); }
  void TearDown() override {
    host_session_end(session_);
    host_classes_reset();
  }
  Object* make_array() {
    Object* obj = nullptr;
    EXPECT_EQ(host_new_inst("collection", "AssociativeArray", &obj, nullptr), 0);
    return obj;
  }
  // The link is an ordinary entry of the child under a reserved key, which is how a lookup gets
  // from one array to the next. The helper returns void because the ASSERT macros need that.
  static void link_parent(Object* child, Object* parent) {
    AttributeItem items[2] = {item_text(attr::positional, kParentLinkKey), item_obj(attr::positional, parent)};
    ASSERT_EQ(send(child, sel::add, items), 0);
  }
  // Comparing the whole item also catches a leftover id or type beside a zero value.
  static bool all_zero(const AttributeItem& it) {
    static const AttributeItem zero{};
    return std::memcmp(&it, &zero, sizeof it) == 0;
  }

  Session* session_ = nullptr;
  // Two distinct StringHandle stand-ins: the array compares their addresses.
  const char name_a_[2] = "a";
  // The keys are compared by address, so each name must be the same array in the store and in the
  // lookup.
  const char name_b_[2] = "b";
};

TEST_F(KeyedValuesTest, ByValueKeepsACopyAndByReferenceFollowsTheCallersItem) {
  Object* dict = make_array();
  AttributeItem copied = item_i32(544, 7);
  AttributeItem shared = item_double(596, 1.5);
  ASSERT_EQ(yoladvl(dict, name_a_, &copied, true), 0);
  ASSERT_EQ(yoladvl(dict, name_b_, &shared, false), 0);
  // Both originals change after they were stored: the copy must still give 7, while the reference
  // must give the new 2.5.
  copied.v.i32 = 8;
  shared.v.d = 2.5;

  AttributeItem a = yolscvl(dict, name_a_, false);
  EXPECT_EQ(a.id, 544);
  EXPECT_EQ(a.type, ty::i32);
  EXPECT_EQ(a.v.i32, 7);
  AttributeItem b = yolscvl(dict, name_b_, false);
  EXPECT_EQ(b.id, 596);
  EXPECT_EQ(b.type, ty::dbl);
  EXPECT_EQ(b.v.d, 2.5);
}

TEST_F(KeyedValuesTest, FollowsParentLinksOnlyWhenAsked) {
  Object* grandparent = make_array();
  Object* parent = make_array();
  Object* child = make_array();
  link_parent(child, parent);
  link_parent(parent, grandparent);
  AttributeItem far = item_i32(625, 3), near = item_i32(625, 4);
  ASSERT_EQ(yoladvl(grandparent, name_a_, &far, true), 0);
  ASSERT_EQ(yoladvl(grandparent, name_b_, &far, true), 0);
  // The name b exists at two levels, 4 in the parent and 3 in the grandparent, so the result tells
  // which one the search met first.
  ASSERT_EQ(yoladvl(parent, name_b_, &near, true), 0);

  EXPECT_TRUE(all_zero(yolscvl(child, name_a_, false)));
  EXPECT_EQ(yolscvl(child, name_a_, true).v.i32, 3);
  EXPECT_EQ(yolscvl(child, name_b_, true).v.i32, 4);  // the nearest scope wins
  const char other[2] = "c";
  EXPECT_TRUE(all_zero(yolscvl(child, other, true)));
}

TEST_F(KeyedValuesTest, ParentLinksThatLoopEndWithNothingFound) {
  Object* x = make_array();
  Object* y = make_array();
  link_parent(x, y);
  // The chain now runs from x to y and back to x. A search that did not notice the loop would
  // never return.
  link_parent(y, x);
  EXPECT_TRUE(all_zero(yolscvl(x, name_a_, true)));
}

TEST_F(KeyedValuesTest, ObjectsWithoutTheMethodsGiveTheirStatusOrNothing) {
  Object* plain = nullptr;
  ASSERT_EQ(host_new_inst("base", "object", &plain, nullptr), 0);
  AttributeItem v = item_i32(attr::positional, 1);
  EXPECT_TRUE(status_is(yoladvl(plain, name_a_, &v, true), st::no_method));
  EXPECT_TRUE(all_zero(yolscvl(plain, name_a_, true)));
  EXPECT_TRUE(all_zero(yolscvl(nullptr, name_a_, true)));
  // A null array or a null item is answered with bad_item, unlike an object that merely lacks the
  // method, which gives no_method.
  EXPECT_TRUE(status_is(yoladvl(nullptr, name_a_, &v, true), st::bad_item));
  EXPECT_TRUE(status_is(yoladvl(make_array(), name_a_, nullptr, true), st::bad_item));
}
}  // namespace
