// Style element snapshots: attributes set on an element after a snapshot are
// taken back by putting the snapshot back, whether they changed the
// element's own records, hid inherited ones or were new.
#include <gtest/gtest.h>

#include "host/core/pools.h"
#include "tests/yol/styles/style_fixture.h"
#include "yol/styles/style_internal.h"
#include "yol/styles/style_service.h"

namespace {
using testing_support::StyleTest;

class StyleSnapshots : public StyleTest {
 protected:
  void SetUp() override {
    StyleTest::SetUp();
    pool_ = wmrpc(0, 1024, 0, session_->context);
  }
  void TearDown() override {
    StyleTest::TearDown();
    xmpoold(pool_);
  }
  // "Data" with its own foreground and left margin, inheriting a background
  // from "Base", resolved as a destination's style element is.
  Object* data() {
    Object* base = style("Base");
    Object* data = style("Data");
    Object* templ = style("Styles");
    EXPECT_EQ(set(base, {{427, "yellow"}, {1781, "white"}}), 0);
    attach(templ, "Base", base);
    attach(templ, "Data", data);
    EXPECT_EQ(set(data, {{666, "red"}, {675, "1in"}}), 0);
    AttributeItem merge = item_obj(attr::positional, base);
    EXPECT_EQ(send(data, sel::merge, merge), 0);
    return data;
  }
  std::vector<std::string> values(Object* o) {
    std::vector<std::string> out;
    for (int16_t id : {666, 675, 427, 1781, 690}) out.push_back(value(o, id));
    return out;
  }
  Pool* pool_ = nullptr;
};

const std::vector<std::string> kBefore = {"#FF0000", "1 2", "#FFFF00", "#FFFFFF", "none"};

TEST_F(StyleSnapshots, WhatWasSetAfterwardsIsTakenBack) {
  Object* d = data();
  ASSERT_EQ(values(d), kBefore);
  const int32_t count = style_data(d)->static_count;
  StyleSnapshot* snapshot = nullptr;
  ASSERT_EQ(yolssnp(d, pool_, &snapshot), 0);
  // Its own record changed in place, an inherited one hidden, a new one, and
  // a value-dependent one.
  ASSERT_EQ(set(d, {{666, "blue"}, {427, "green"}, {690, "2cm"}, {675, "3cm"}}), 0);
  ASSERT_EQ(put(d, function(1781, stysub::resolve, "&_VAL_")), 0);
  ASSERT_NE(values(d), kBefore);
  yolsrsp(snapshot, 1);
  EXPECT_EQ(values(d), kBefore);
  EXPECT_EQ(style_data(d)->static_count, count);
  EXPECT_EQ(style_data(d)->dynamic_list, nullptr);
  // Taken back twice over: a second snapshot of the element as it is now.
  ASSERT_EQ(yolssnp(d, pool_, &snapshot), 0);
  ASSERT_EQ(set(d, {{666, "green"}}), 0);
  yolsrsp(snapshot, 1);
  EXPECT_EQ(values(d), kBefore);
}

TEST_F(StyleSnapshots, CompiledValuesComeBackWhole) {
  Object* s = style("Body");
  ASSERT_EQ(put(s, function(666, stysub::resolve, "&_VAL_")), 0);
  ASSERT_EQ(send(s, sel::format_val, item_text(attr::positional, "blue")), 0);
  ASSERT_EQ(value(s, 666), "#0000FF");
  StyleSnapshot* snapshot = nullptr;
  ASSERT_EQ(yolssnp(s, pool_, &snapshot), 0);
  ASSERT_EQ(put(s, function(666, stysub::resolve, "&_VAL_ it's")), 0);  // frees the compiled tree
  yolsrsp(snapshot, 1);
  ASSERT_EQ(send(s, sel::format_val, item_text(attr::positional, "red")), 0);
  EXPECT_EQ(value(s, 666), "#FF0000");
}

TEST_F(StyleSnapshots, AnElementWithNothingOfItsOwn) {
  Object* s = style("Body");
  StyleSnapshot* snapshot = nullptr;
  ASSERT_EQ(yolssnp(s, pool_, &snapshot), 0);
  ASSERT_EQ(set(s, {{666, "blue"}, {675, "1in"}}), 0);
  yolsrsp(snapshot, 1);
  EXPECT_EQ(value(s, 666), "none");
  EXPECT_EQ(value(s, 675), "none");
  EXPECT_EQ(style_data(s)->static_list, nullptr);
  EXPECT_EQ(style_data(s)->id_index, nullptr);
}

TEST_F(StyleSnapshots, DroppedKeptOrOutlived) {
  // Dropped without putting back: the changes stay.
  Object* s = style("Body");
  StyleSnapshot* snapshot = nullptr;
  ASSERT_EQ(yolssnp(s, pool_, &snapshot), 0);
  ASSERT_EQ(set(s, {{666, "blue"}}), 0);
  yolsrsp(snapshot, 0);
  EXPECT_EQ(value(s, 666), "#0000FF");
  // The element goes first: putting back does nothing.
  ASSERT_EQ(put(s, function(427, stysub::resolve, "&_VAL_")), 0);
  ASSERT_EQ(yolssnp(s, pool_, &snapshot), 0);
  std::erase(made_, s);
  host_delete(s);
  yolsrsp(snapshot, 1);
  yolsrsp(nullptr, 1);
}

TEST_F(StyleSnapshots, OnlyStyleElementsAreKept) {
  StyleSnapshot* snapshot = reinterpret_cast<StyleSnapshot*>(this);
  Object* s = style("Body");
  const struct {
    Object* element;
    Pool* pool;
  } kCases[] = {{nullptr, pool_}, {manager_, pool_}, {s, nullptr}};
  for (const auto& c : kCases) {
    EXPECT_TRUE(status_is(yolssnp(c.element, c.pool, &snapshot), st::bad_item));
    EXPECT_EQ(snapshot, nullptr);
  }
}
}  // namespace
