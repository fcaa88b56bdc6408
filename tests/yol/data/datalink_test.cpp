// YOL.DATALINK: links added and read back in order or by position.
#include <string>
#include <vector>

#include "data_fixture.h"
#include "support/failure_loop.h"
#include "support/session_env.h"

#include "host/core/narrowing.h"

using namespace testing_support;

namespace {

class Datalink : public DataTest {
 protected:
  Object* links() {
    Object* o = nullptr;
    EXPECT_EQ(host_new_inst("yol", "datalink", &o, nullptr), 0);
    made_.push_back(o);
    return o;
  }
  void TearDown() override {
    for (Object* o : made_) host_delete(o);
    DataTest::TearDown();
  }
  Status add(Object* o, std::string_view a, std::string_view b, void* p) {
    return send(o, sel::add_link,
                {item_text(attr::link_first, a), item_text(attr::link_second, b), item_ptr(attr::link_pointer, p)});
  }
  // The first text of the link read, or the status when none.
  std::string read(Object* o, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_of(attr::link_first, 0));
    extra.push_back(item_of(attr::link_pointer, 0));
    Status s = wobmth(o, nullptr, sel::get_link, size32(extra.size()), extra.data());
    if (s) return "status " + std::to_string(s);
    const AttributeItem& text = extra[extra.size() - 2];
    EXPECT_EQ(text.id, 0);  // an answered item's id is cleared
    EXPECT_EQ(text.type, ty::text);
    return std::string(text.text_view());
  }
  std::vector<Object*> made_;
};

TEST_F(Datalink, ReadsInOrderThenTheEnd) {
  Object* o = links();
  int values[3] = {};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(add(o, "L" + std::to_string(i), "x", &values[i]), 0);
  EXPECT_EQ(read(o), "L0");
  EXPECT_EQ(read(o), "L1");
  EXPECT_EQ(read(o), "L2");
  EXPECT_EQ(read(o), "status 2049");
  // The life selectors do nothing: term keeps the object.
  EXPECT_EQ(send(o, sel::dsup_init), 0);
  EXPECT_EQ(send(o, sel::term), 0);
  EXPECT_EQ(send(o, sel::term_transfer, {item_ptr(attr::positional, nullptr)}), 0);
}

TEST_F(Datalink, PositionPicksTheLink) {
  Object* o = links();
  for (const char* t : {"a", "b", "c"}) ASSERT_EQ(add(o, t, t, nullptr), 0);
  struct Case {
    int32_t position;
    const char* expected;
  } cases[] = {{1, "b"}, {0, "a"}, {-5, "a"}, {2, "c"}, {3, "status 2049"}};
  for (const Case& c : cases) EXPECT_EQ(read(o, {item_i32(attr::link_position, c.position)}), c.expected) << c.position;
  // After position 1 the next read without a position is the third link.
  EXPECT_EQ(read(o, {item_i32(attr::link_position, 1)}), "b");
  EXPECT_EQ(read(o), "c");
}

// A text over 32 bytes would not fit the link: refused, nothing added.
TEST_F(Datalink, LongTextIsRefused) {
  Object* o = links();
  const std::string fits(32, 'f'), over(33, 'o');
  EXPECT_EQ(add(o, fits, "s", nullptr), 0);
  EXPECT_EQ(add(o, "a", over, nullptr), st::bad_item);
  EXPECT_EQ(read(o), fits);
  EXPECT_EQ(read(o), "status 2049");
}

struct Env : SessionEnv {
  Env() { EXPECT_NE(yoltini(nullptr), nullptr); }
};

Status three_links(Object* o) {
  for (int i = 0; i < 3; ++i)
    if (Status s = send(o, sel::add_link, item_text(attr::link_first, "t")); failed(s)) return s;
  AttributeItem text = item_of(attr::link_first, 0);
  return send(o, sel::get_link, item_i32(attr::link_position, 2), text);
}

const FailureCase<Env> kCases[] = {
    {"YOL.DATALINK", [](Env&) { return object_life("yol", "datalink", {}, three_links); }},
};

YOL_FAILURE_LOOP(DatalinkLoop, Env, kCases);

}  // namespace
