/*
 * Takes format descriptions such as "COMMA12.2" apart into name, width, decimals and handle, and
 * puts them together again from a handle. These two tests run without a session and work on tables
 * of cases, filling buffers with marker values beforehand so that stray writes show. The other two
 * tests need a session: one forwards the tail of an item list to an object whose class records
 * what arrives, the other asks a task's string store for model names. The recording goes through
 * one global, which has to be cleared before a call if the test wants to see that nothing was
 * called.
 */
#include "yol/strings/format_specs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/formats/format_names.h"
#include "host/core/ids.h"
#include "support/yol_session.h"
#include "yol/include/string_services.h"

namespace {
using testing_support::YolSession;

// The splitter fills a name field of 32 characters, padded with blanks and without a terminator,
// so the expected name is brought to the same form.
std::string padded(const char* name) {
  std::string s(name);
  s.resize(32, ' ');
  return s;
}

// Looking the handle up at run time keeps the tests free of fixed handle numbers.
int64_t handle_of(const char* name) {
  int64_t h = -1;
  EXPECT_EQ(xfrname(nullptr, name, static_cast<int32_t>(std::strlen(name)), kFormatLookup, nullptr, &h), 0);
  return h;
}

TEST(FormatSpecs, SplitsDescriptions) {
  struct Case {
    const char* text;
    int32_t length;
    Status status;
    const char* name;
    int32_t width, decimals;
  } cases[] = {
      {"COMMA12.2", -1, 0, "COMMA", 12, 2},
      {"COMMA12", -1, 0, "COMMA", 12, 0},  // no point: one is added
      {"comma12.2xyz", 9, 0, "comma", 12, 2},
      {"BEST", -1, 0, "BEST", -1, -1},
      {"$8", -1, 0, "$", 8, 0},
      {"", -1, 0, "", -1, 0},  // empty: nothing is asked of the host
      {"NOSUCH8.", -1, fmtst::not_found, "NOSUCH", 8, 0},
      {"9X.", -1, fmtst::bad_spec, "", -1, 0},
  };
  for (const auto& c : cases) {
    char name[32];
    // There is one element more than the information needs, because the first int16 is left to the
    // caller.
    int16_t info[1 + fmtinfo::kCount];
    int64_t handle = 0;
    // Width starts at 0, so an expected -1 proves that the call stored "not given" itself.
    int32_t width = 0, decimals = 0;
    EXPECT_EQ(yolsplf(nullptr, c.text, c.length, name, info, &handle, &width, &decimals), c.status) << c.text;
    EXPECT_EQ(std::string(name, 32), padded(c.name)) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  int16_t info[1 + fmtinfo::kCount] = {-7};
  int64_t handle = -1;
  // The name, width and decimals pointers may each be null when the caller wants only the handle
  // and the information. The lower-case name has to lead to the same handle as COMMA.
  ASSERT_EQ(yolsplf(nullptr, "comma12.2", -1, nullptr, info, &handle, nullptr, nullptr), 0);
  EXPECT_EQ(handle, handle_of("COMMA"));
  EXPECT_EQ(info[0], -7);  // the information starts at the second int16
  EXPECT_EQ(info[1 + 2], 6);
  EXPECT_EQ(info[1 + 6], 0);
  ASSERT_EQ(yolsplf(nullptr, "8.2", -1, nullptr, nullptr, &handle, nullptr, nullptr), 0);
  EXPECT_EQ(handle, handle_of("F"));  // a blank name is the w.d format
}

TEST(FormatSpecs, BuildsDescriptionsBack) {
  struct Case {
    const char* format;  // null: no handle
    int32_t width, decimals;
    const char* prefix;
    const char* text;
  } cases[] = {
      {nullptr, 8, 2, "ab:", "ab:8.2"},
      {nullptr, 8, 0, "", "8."},
      {nullptr, 0, 3, "x", "x."},
      {"COMMA", 10, 2, "junk", "COMMA10.2"},
      {"COMMA", 6, 0, "", "COMMA."},   // the default width is left out
      {"COMMA", 10, 99, "", "COMMA10."},
      {"PVALUE", 8, 4, "", "PVALUE8."},  // the default decimals are left out
      {"$CHAR", 0, 0, "", "$CHAR."},
  };
  for (const auto& c : cases) {
    char buffer[kFormatTextSize];
    std::memset(buffer, '#', sizeof buffer);
    std::memcpy(buffer, c.prefix, std::strlen(c.prefix));
    // The position is read and written. Without a handle the text is added after the prefix, so
    // "ab:" with 8 and 2 gives "ab:8.2" and position 6. With a handle the text starts at the
    // beginning, so "junk" is overwritten by "COMMA10.2" and the position goes from 4 to 9.
    int32_t position = static_cast<int32_t>(std::strlen(c.prefix));
    const int64_t handle = c.format ? handle_of(c.format) : -1;
    EXPECT_EQ(yolcrtf(nullptr, handle, c.width, c.decimals, buffer, &position), 0) << c.text;
    // The whole buffer: the text, its terminator, and nothing written after it.
    std::string want = std::string(c.text) + '\0';
    want += std::string(sizeof buffer - want.size(), '#');
    EXPECT_EQ(std::string(buffer, sizeof buffer), want) << c.text;
    EXPECT_EQ(position, static_cast<int32_t>(std::strlen(c.text)));
  }
  char buffer[kFormatTextSize];
  int32_t position = kFormatTextSize;
  // A position equal to the buffer size leaves no room even for the terminator, so the call is
  // refused.
  EXPECT_EQ(yolcrtf(nullptr, -1, 8, 2, buffer, &position), fmtst::bad_request);
  position = kFormatTextSize - 2;  // room for one character and the terminator
  EXPECT_EQ(yolcrtf(nullptr, -1, 8, 2, buffer, &position), 0);
  // Only the first character of "8.2" fits, and the position stops on the last byte, which holds
  // the terminator. The cut itself is no error.
  EXPECT_EQ(position, kFormatTextSize - 1);
}

// A class that records what its set_attrs received.
struct Received {
  int32_t count = -1;
  int16_t first = 0;
};
Received g_received;

Status record_set_attrs(Object*, ClassRecord*, int32_t, int32_t count, AttributeItem* items, Callable*) {
  // The first id is read only if there is an item, since the list may be empty.
  g_received = {count, count > 0 ? items[0].id : int16_t{0}};
  return 0;
}

class FormatSpecsSession : public YolSession {
 protected:
  Object* sink() {
    testing_support::add_test_class({"YOLTEST", "SINK", "BASE.OBJECT", 0, {{sel::set_attrs, record_set_attrs, 1}}, {}});
    Object* obj = nullptr;
    EXPECT_EQ(host_new_inst("yoltest", "sink", &obj, nullptr), 0);
    // The record is cleared after the object is made, so a count of -1 means that set_attrs was
    // not called since then.
    g_received = {};
    return obj;
  }
};

TEST_F(FormatSpecsSession, ForwardsProperties) {
  Object* obj = sink();
  AttributeItem nested[2] = {item_i32(10, 1), item_i32(11, 2)};
  // The forwarding item sits at index 1 with the value 0, so the ids 2, 3, 4 and 5 behind it are
  // to arrive.
  AttributeItem items[6] = {item_i32(1, 0),  item_i32(kForwardedProperties, 0), item_i32(2, 0),
                            item_i32(3, 0),  item_i32(4, 0),                     item_i32(5, 0)};
  // A count below 1: all the items after it.
  EXPECT_EQ(yolsetp(obj, items, 6), 0);
  EXPECT_EQ(g_received.count, 4);
  EXPECT_EQ(g_received.first, 2);
  // Item 148 with 0 as the last but two forwards the last two.
  items[3] = item_i32(kForwardedProperties, 0);
  // The earlier forwarding item gets an ordinary id, which leaves the one at index 3 as the only
  // one in the list.
  items[1] = item_i32(7, 0);
  EXPECT_EQ(yolsetp(obj, items, 6), 0);
  EXPECT_EQ(g_received.count, 2);
  EXPECT_EQ(g_received.first, 4);
  // A count larger than what follows is cut to it.
  items[3].v.i32 = 50;
  EXPECT_EQ(yolsetp(obj, items, 6), 0);
  EXPECT_EQ(g_received.count, 2);
  // A nested list is forwarded as it is.
  items[3] = item_list(kForwardedProperties, nested, 2);
  // The nested list arrives in place of the items behind it: two items starting with id 10, not 4.
  EXPECT_EQ(yolsetp(obj, items, 6), 0);
  EXPECT_EQ(g_received.count, 2);
  EXPECT_EQ(g_received.first, 10);
  g_received = {};
  items[3] = item_i32(8, 0);
  EXPECT_EQ(yolsetp(obj, items, 6), 0);
  EXPECT_EQ(g_received.count, -1);  // no item 148: nothing is called
  host_delete(obj);
}

TEST_F(FormatSpecsSession, ModelNamesAreKeptInTheTasksStore) {
  testing_support::add_double("SERVER");
  testing_support::add_double("STATEMENT");
  Task* task = host_task_begin(session_, "PROC");
  // The store is looked up through the current task, so the task must be set before yolgsm is
  // called.
  host_set_current_task(task);
  Object* store = yolgsm();
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store, yolilcb(task->context, tcbkind::procedure)->string_manager);
  StringHandle h = yoliqnm(store, 1, 2, 3, 4);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(yolgstr_copy(store, h), "model#1_2_3_4");
  // Equal numbers give the same handle, because the store keeps one copy of a text.
  EXPECT_EQ(yoliqnm(store, 1, 2, 3, 4), h);
  // The last number is 64 bits wide: 2 to the power of 40 must appear in full, and a negative
  // number keeps its sign.
  EXPECT_EQ(yolgstr_copy(store, yoliqnm(store, -1, 0, 7, int64_t{1} << 40)), "model#-1_0_7_1099511627776");
  // The task is unset again so that it doesn't stay current after the test.
  host_set_current_task(nullptr);
}

}  // namespace
