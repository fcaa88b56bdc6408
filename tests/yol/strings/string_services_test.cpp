/*
 * Checks the free string functions, which turn texts, formats and message numbers into handles and
 * expand handles back into text. The fixture runs them in a session whose task has a string
 * manager, and a null manager argument stands for that one in the text and format calls. Equal
 * handles mean one stored string, so the tests compare handles as well as texts. The last test has
 * no session and shows what the functions answer without a task.
 */
#include "yol/include/string_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "host/core/ids.h"
#include "support/yol_session.h"
#include "yol/include/vector.h"

using namespace testing_support;

namespace {

class StringServices : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    manager_ = with_string_store();
    ASSERT_NE(manager_, nullptr);
  }
  // The status starts at -1, so an expansion that leaves it unset fails the check.
  static std::string text(StringHandle h) {
    Status s = -1;
    std::string t = yolgstr_copy(nullptr, h, &s);
    EXPECT_EQ(s, 0);
    return t;
  }
  Object* manager_ = nullptr;
};

TEST_F(StringServices, TextsAreAddedOnceToTheTasksStore) {
  // A length of -1 counts up to the zero byte, which gives the same 15 bytes as the calls below.
  StringHandle a = yoltxt("Sales by region", -1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(yoltxt("Sales by region", 15), a);
  EXPECT_EQ(yolstxt(nullptr, "Sales by region", 15), a);
  // Only the first 15 bytes count: XYZ is cut off and the lookup finds the same string.
  EXPECT_EQ(yolstxt(manager_, "Sales by regionXYZ", 15), a);
  EXPECT_EQ(text(a), "Sales by region");
  EXPECT_EQ(yolslen(a), 15);
  EXPECT_EQ(yoltxt("Sales", 0), nullptr);
  EXPECT_EQ(yoltxt(nullptr, 5), nullptr);
  EXPECT_EQ(yolslen(nullptr), 0);
}

TEST_F(StringServices, FormattedTextsAndNames) {
  StringHandle h = yoltxts("%d apples", -1, 3);
  EXPECT_EQ(text(h), "3 apples");
  // The same format with the same argument finds the stored string instead of adding another.
  EXPECT_EQ(yolstxs(nullptr, "%d apples", -1, 3), h);
  // A leading digit gets an underscore put before it, and a blank is replaced by one.
  EXPECT_EQ(text(yolznam("2 items", -1)), "_2_items");
  EXPECT_EQ(text(yolznms("%s total", -1, "grand")), "grand_total");
}

TEST_F(StringServices, MessagesAreKeptByNumber) {
  StringHandle m = yolmsg(580, 496);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(text(m), "STATGRAPHICS");
  EXPECT_EQ(yolslen(m), 12);
  EXPECT_EQ(yolsmsg(manager_, 580, 496), m);
  // Unlike yolstxt, the message calls do not fall back to the task's manager when given null.
  EXPECT_EQ(yolsmsg(nullptr, 580, 496), nullptr);
  EXPECT_EQ(yolsmgs(nullptr, 580, 496), nullptr);

  // The outputs start with other values to show that the call clears both, even though its status
  // is 0.
  const char* raw = "x";
  int32_t length = 9;
  EXPECT_EQ(yolsraw(nullptr, m, &raw, &length), 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(length, 0);
}

TEST_F(StringServices, RawTextOnlyForTextsWithoutArguments) {
  const char* raw = nullptr;
  int32_t length = 0;
  StringHandle plain = yoltxt("Total 100%", -1);
  EXPECT_EQ(yolsraw(nullptr, plain, &raw, &length), 0);
  EXPECT_EQ(std::string(raw, static_cast<size_t>(length)), "Total 100%");

  StringHandle formatted = yoltxts("Title: %k", -1, plain);
  EXPECT_EQ(text(formatted), "Title: Total 100%");
  // raw still points at the plain text here, so null proves that this call cleared it.
  EXPECT_EQ(yolsraw(nullptr, formatted, &raw, &length), 0);
  EXPECT_EQ(raw, nullptr);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(yolsraw(nullptr, nullptr, &raw, &length), 0);
  EXPECT_EQ(raw, nullptr);
}

TEST_F(StringServices, ScratchTextsLastUntilTheNextExpansionCopiesForever) {
  StringHandle h = yoltxt("first text", -1);
  const char* got = nullptr;
  int32_t got_length = 0;
  ASSERT_EQ(yolgstr(nullptr, h, &got, &got_length), 0);
  EXPECT_EQ(std::string(got, static_cast<size_t>(got_length)), "first text");
  // The copy has to be taken before yolsfmt reuses the buffer that got points into.
  std::string owned = yolgstr_copy(nullptr, h);

  const char* formatted = nullptr;
  int32_t formatted_length = 0;
  ASSERT_EQ(yolsfmt(nullptr, "%s and %d", -1, &formatted, &formatted_length, "second", 2), 0);
  EXPECT_EQ(std::string(formatted, static_cast<size_t>(formatted_length)), "second and 2");
  EXPECT_EQ(formatted, got);  // the same scratch buffer: the first text is gone
  // The ten bytes at got now read "second and".
  EXPECT_NE(std::string(got, static_cast<size_t>(got_length)), "first text");

  EXPECT_EQ(owned, "first text");
  ASSERT_EQ(yolgstr(nullptr, yoltxt("Hello %(who)", -1), &got, &got_length), 0);
  EXPECT_EQ(std::string(got, static_cast<size_t>(got_length)), "Hello %(who)");  // left as written
  EXPECT_EQ(yolsfmt_copy(nullptr, "%d%%", -1, 50), "50%");
  EXPECT_EQ(yolsfmt(nullptr, "", 0, &formatted, &formatted_length), 0);
  EXPECT_EQ(formatted, nullptr);
  EXPECT_EQ(formatted_length, 0);
}

TEST_F(StringServices, MemoryFromAStringSet) {
  AttributeItem create = item_of(attr::positional, ty::pointer);
  ASSERT_EQ(send(manager_, sel::string_set, create), 0);
  auto* set = static_cast<StringSet*>(create.v.ptr);
  ASSERT_NE(set, nullptr);

  void* small = nullptr;
  int32_t size = 10;
  ASSERT_EQ(yolsmem(0, set, &small, &size, 1), 0);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 8, 0u);
  int32_t pages = set->page_count;

  void* big = nullptr;
  size = set->page_size + 100;
  ASSERT_EQ(yolsmem(0, set, &big, &size, 0), 0);
  ASSERT_NE(big, nullptr);
  // A request larger than a page adds one page. The size that comes back is page_size - 4, less
  // than was asked for, so it does not measure the block.
  EXPECT_EQ(size, set->page_size - 4);
  EXPECT_EQ(set->page_count, pages + 1);
  std::memset(big, 'x', static_cast<size_t>(set->page_size + 100));  // all of it is the caller's

  void* none = &size;
  size = 0;
  EXPECT_TRUE(status_is(yolsmem(0, set, &none, &size, 0), svcstatus::bad_memory_request));
  EXPECT_EQ(none, nullptr);
  size = 8;
  EXPECT_TRUE(status_is(yolsmem(0, nullptr, &none, &size, 0), svcstatus::bad_memory_request));

  AttributeItem del = item_ptr(attr::positional, set);
  EXPECT_EQ(send(manager_, sel::del_string_set, del), 0);
}

TEST_F(StringServices, UniqueNamesThroughTheVector) {
  const YolVector* v = &zyoltbl;
  NameNode* registry = nullptr;
  StringHandle h = v->yoltxt("Region", -1);
  ASSERT_EQ(v->yoluniq(nullptr, nullptr, &registry, &h, 0, -1, 1), 0);
  EXPECT_EQ(text(h), "Region");
  // The call above replaced h, so the handle of the plain name is fetched again before each try.
  h = v->yoltxt("Region", -1);
  ASSERT_EQ(v->yoluniq(nullptr, nullptr, &registry, &h, 0, -1, 1), 0);
  EXPECT_EQ(text(h), "Region2");
  // With a last argument of 0 a taken name is refused instead of numbered, and the handle is
  // cleared.
  h = v->yoltxt("Region", -1);
  EXPECT_TRUE(status_is(v->yoluniq(nullptr, nullptr, &registry, &h, 0, -1, 0), smstatus::name_registered));
  EXPECT_EQ(h, nullptr);

  ASSERT_EQ(v->yoluniq(nullptr, nullptr, &registry, nullptr, 0, 0, 0), 0);  // reset
  EXPECT_EQ(registry, nullptr);
  h = v->yoltxt("Region", -1);
  ASSERT_EQ(v->yoluniq(manager_, nullptr, &registry, &h, 0, -1, 1), 0);
  EXPECT_EQ(text(h), "Region");
}

TEST(StringServicesWithoutStore, ServicesAnswerNothingOrNoTaskBlock) {
  // No session: no task, so no string manager.
  EXPECT_EQ(yoltxt("x", 1), nullptr);
  EXPECT_EQ(yolmsg(580, 496), nullptr);
  // Address 8 is no real handle, so the 0 must come without reading through it.
  EXPECT_EQ(yolslen(reinterpret_cast<StringHandle>(8)), 0);
  const char* text = "x";
  int32_t length = 3;
  EXPECT_TRUE(status_is(yolgstr(nullptr, nullptr, &text, &length), st::no_task_block));
  EXPECT_EQ(text, nullptr);
  // yolsfmt returns 0 with an empty result where yolgstr reports the missing task block, so its
  // callers must look at the pointer too.
  EXPECT_EQ(yolsfmt(nullptr, "abc", 3, &text, &length), 0);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(length, 0);
  StringHandle h = reinterpret_cast<StringHandle>(8);
  NameNode* registry = nullptr;
  EXPECT_TRUE(status_is(yoluniq(nullptr, nullptr, &registry, &h, 0, -1, 1), st::no_task_block));
  EXPECT_EQ(h, nullptr);
  void* address = &length;
  int32_t size = 8;
  EXPECT_TRUE(status_is(yolsmem(0, nullptr, &address, &size, 0), st::no_task_block));
  EXPECT_EQ(address, nullptr);
}

}  // namespace
