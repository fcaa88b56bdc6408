// The by-group title substitution of graph titles: a segment goes through the
// by-group's `bytitle` and comes back whole, however long the answer grows;
// without a by-group the text stays as it is.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/services/by_titles.h"
#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/tasks.h"
#include "support/class_builder.h"

using namespace testing_support;

namespace {
// Replaces "#BYVAL" with a value of the length the test asks for, within the
// room it is given: what does not fit is cut, as a by view cuts it.
size_t g_value_length = 0;

Status by_title(Object*, ClassRecord*, int32_t, int32_t, AttributeItem* items, Callable*) {
  AttributeItem& piece = items[0];
  std::string text(static_cast<const char*>(piece.p.ptr), piece.v.counted.len);
  const size_t at = text.find("#BYVAL");
  if (at != std::string::npos) text.replace(at, 6, std::string(g_value_length, 'v'));
  const size_t kept = std::min<size_t>(text.size(), piece.v.counted.cap);
  std::memcpy(piece.p.ptr, text.data(), kept);
  piece.v.counted.len = static_cast<uint16_t>(kept);
  return 0;
}

class ByTitles : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    add_test_class({"TST", "BYGROUP", "BASE.OBJECT", 8, {{sel::bytitle, by_title, 1}}, {}});
    ASSERT_EQ(host_new_inst("tst", "bygroup", &by_, nullptr), 0);
  }
  void TearDown() override {
    host_delete(by_);
    host_session_end(session_);
    host_classes_reset();
    clear_test_classes();
  }
  Session* session_ = nullptr;
  Object* by_ = nullptr;
};

TEST_F(ByTitles, TheSubstitutedTextComesBackWholeAtEveryLength) {
  for (size_t length : {size_t{0}, size_t{3}, size_t{1500}, size_t{5000}, size_t{60000}}) {
    g_value_length = length;
    std::string text = "Group #BYVAL ends";
    ASSERT_EQ(xbytitl(by_, &text), 0) << length;
    EXPECT_EQ(text, "Group " + std::string(length, 'v') + " ends") << length;
  }
}

TEST_F(ByTitles, WithoutAByGroupTheTextStaysAndTooLongAnAnswerIsAnError) {
  std::string text = "Group #BYVAL";
  EXPECT_EQ(xbytitl(nullptr, &text), 0);
  EXPECT_EQ(text, "Group #BYVAL");
  g_value_length = 70000;  // past what one item can carry
  EXPECT_LT(xbytitl(by_, &text), 0);
  EXPECT_EQ(text, "Group #BYVAL");
}
}  // namespace
