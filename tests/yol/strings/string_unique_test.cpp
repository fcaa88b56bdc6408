/*
 * Drives the string manager's `unique` request through a live session and checks the names it
 * hands back. A proposed text is first stored as a handle, sent together with the address of the
 * fixture's registry root, and the resulting handle is read back as text. That root is the state
 * the calls of one test share: names registered by earlier calls decide what later ones get, until
 * a reset empties it. The order of the expectations within a test therefore matters.
 */
#include "yol/include/string_unique.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "host/core/options.h"
#include "host/core/ids.h"
#include "host/core/narrowing.h"
#include "support/yol_session.h"

using namespace testing_support;

namespace {

class StringUnique : public YolSession {
 protected:
  void SetUp() override {
    YolSession::SetUp();
    manager_ = with_string_store();
    ASSERT_NE(manager_, nullptr);
  }
  // The hook and the host options live outside the fixture, so they are put back here; otherwise a
  // forced CRC or a changed option would carry over into the next test.
  void TearDown() override {
    unique_crc_hook = nullptr;
    host_options_reset();
    YolSession::TearDown();
  }

  StringHandle add(const std::string& text) {
    // The first item is the output slot: the request writes the new handle into it.
    AttributeItem items[2] = {item_of(attr::positional, ty::handle), item_text(attr::text, text)};
    EXPECT_EQ(send(manager_, sel::add_string, items), 0);
    return static_cast<StringHandle>(items[0].v.ptr);
  }
  std::string text(StringHandle h) {
    char buffer[kScratchSize];
    AttributeItem items[2] = {item_of(attr::string_handle, ty::handle), item_of(attr::buffer, ty::text)};
    items[0].v.ptr = h;
    // The capacity goes in with the buffer; the length comes back in the same item and bounds the
    // copy.
    items[1].v.counted.cap = kScratchSize;
    items[1].p.ptr = buffer;
    EXPECT_EQ(send(manager_, sel::get_string, items), 0);
    return items[1].p.text ? std::string(items[1].p.text, items[1].v.counted.len) : std::string();
  }
  // `unique` on the registry with the proposed handle and further items; the
  // resulting handle goes to *out.
  Status unique(StringHandle proposed, std::initializer_list<AttributeItem> extra, StringHandle* out) {
    // The root's address is passed, not its value, because the call itself sets and clears
    // `registry_`.
    std::vector<AttributeItem> items = {item_ptr(attr::positional, &registry_), item_of(attr::positional, ty::handle)};
    items[1].v.ptr = proposed;
    items.insert(items.end(), extra.begin(), extra.end());
    Status s = wobmth(manager_, nullptr, sel::unique, size32(items.size()), items.data());
    // The item must still be typed as a handle after a failure, when its pointer is null.
    EXPECT_EQ(items[1].type, ty::handle);
    *out = static_cast<StringHandle>(items[1].v.ptr);
    return s;
  }
  // The name made from a text: made unique with the given limit and mode.
  std::string name(const std::string& proposal, int32_t limit = 0, int32_t mode = -1) {
    StringHandle out = nullptr;
    Status s = unique(add(proposal), {item_i32(attr::max_length, limit), item_i32(attr::name_mode, mode)}, &out);
    EXPECT_EQ(s, 0) << proposal;
    return out ? text(out) : "<null>";
  }
  void reset() {
    AttributeItem root = item_ptr(attr::positional, &registry_);
    // A single item, the registry alone, asks for a reset; a proposed handle as second item makes
    // it a naming request.
    ASSERT_EQ(send(manager_, sel::unique, root), 0);
    EXPECT_EQ(registry_, nullptr);
  }

  Object* manager_ = nullptr;
  NameNode* registry_ = nullptr;
};

TEST_F(StringUnique, RepeatedNamesGetCountersWhateverTheirCase) {
  EXPECT_EQ(name("Region"), "Region");
  EXPECT_EQ(name("Region"), "Region2");
  EXPECT_EQ(name("Region"), "Region3");
  // Matching ignores case, but the result keeps the case of the proposal.
  EXPECT_EQ(name("REGION"), "REGION4");
  EXPECT_EQ(name("region2"), "region22");  // "Region2" is registered, so it counts on
  EXPECT_EQ(name("Other"), "Other");
}

TEST_F(StringUnique, CountersShortenTheNameToKeepTheLimit) {
  EXPECT_EQ(name("ABCDEFGH", 8), "ABCDEFGH");
  for (char digit = '2'; digit <= '9'; ++digit) EXPECT_EQ(name("ABCDEFGH", 8), std::string("ABCDEFG") + digit);
  // Counter 10 takes two characters, so only six letters of the eight-character limit remain.
  EXPECT_EQ(name("ABCDEFGH", 8), "ABCDEF10");
  EXPECT_EQ(name("ABCDEFGHIJ", 8), "ABCDEF11");  // cut to ABCDEFGH first: the same name
}

TEST_F(StringUnique, WithoutRoomForTheCounterNothingIsRegistered) {
  EXPECT_EQ(name("A", 1), "A");
  // Starting from a real handle makes the null check below prove that the failed call cleared it.
  StringHandle out = add("x");
  // "a" collides with "A", and a limit of 1 leaves no character of the name once a counter is
  // added.
  EXPECT_TRUE(status_is(unique(add("a"), {item_i32(attr::max_length, 1)}, &out),
                        namestatus::no_room_for_counter));
  EXPECT_EQ(out, nullptr);

  out = add("x");
  // Uniqueness 0 reports a taken name instead of counting on.
  EXPECT_TRUE(status_is(unique(add("A"), {item_i32(attr::uniqueness, 0)}, &out), smstatus::name_registered));
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(name("A", 2), "A2");  // the failures changed nothing
}

TEST_F(StringUnique, NotRegisteringOnlyCutsTheName) {
  StringHandle first = nullptr, second = nullptr;
  // Uniqueness -1 cuts to the limit without looking at or filling the registry, so the same text
  // can be asked for twice.
  std::initializer_list<AttributeItem> cut = {item_i32(attr::max_length, 4), item_i32(attr::uniqueness, -1)};
  ASSERT_EQ(unique(add("ABCDEFG"), cut, &first), 0);
  ASSERT_EQ(unique(add("ABCDEFG"), cut, &second), 0);
  EXPECT_EQ(text(first), "ABCD");
  EXPECT_EQ(first, second);
  EXPECT_EQ(registry_, nullptr);
  StringHandle kept = add("ABC");
  ASSERT_EQ(unique(kept, cut, &first), 0);
  EXPECT_EQ(first, kept);  // nothing to change: the proposed handle itself
}

TEST_F(StringUnique, NameModesNormaliseAfterCutting) {
  // Mode 1 gives upper case and eight characters, even though the limit passed is 32.
  EXPECT_EQ(name("population_x", 32, 1), "POPULATI");
  // Mode 3 turns the blank into "_" and puts another before a leading digit.
  EXPECT_EQ(name("2024 sales", 0, 3), "_2024_sales");
  EXPECT_EQ(name("12345678", 8, 3), "_1234567");  // the "_" does not push it past the limit
  // The result has 31 characters: the 32nd of the proposal is the blank before "than".
  EXPECT_EQ(name("a very long name that is longer than thirty-two", 0, 4), "a very long name that is longer");
  ASSERT_EQ(host_option_set("VALIDVARNAME", "6"), 0);
  // The counter replaces the last letter, keeping the eight characters of mode 1.
  EXPECT_EQ(name("population_y", 0, 0), "POPULAT2");  // the option chose mode 1: POPULATI is taken
}

TEST_F(StringUnique, AResetForgetsTheNames) {
  StringHandle alpha = add("Alpha"), out = nullptr;
  ASSERT_EQ(unique(alpha, {item_i32(attr::uniqueness, 1)}, &out), 0);
  EXPECT_EQ(out, alpha);
  EXPECT_EQ(name("Alpha"), "Alpha2");
  // Only the registration goes: the handle `alpha` stays usable and is accepted unchanged below.
  reset();
  ASSERT_EQ(unique(alpha, {item_i32(attr::uniqueness, 1)}, &out), 0);
  EXPECT_EQ(out, alpha);
}

// With no mode item the blanks and the "!" stay; a repeat still gets a counter.
TEST_F(StringUnique, TwoItemsRegisterTheHandleAsItIs) {
  StringHandle h = add("not a name!"), out = nullptr;
  ASSERT_EQ(unique(h, {}, &out), 0);
  EXPECT_EQ(out, h);
  ASSERT_EQ(unique(h, {}, &out), 0);
  EXPECT_EQ(text(out), "not a name!2");
}

TEST_F(StringUnique, NamesWithTheSameCrcStayDistinct) {
  // With one CRC for every name, only comparing the texts can tell them apart.
  unique_crc_hook = [](const StringHandleRecord*) -> uint32_t { return 7; };
  EXPECT_EQ(name("alpha"), "alpha");
  EXPECT_EQ(name("beta"), "beta");
  EXPECT_EQ(name("ALPHA"), "ALPHA2");
  EXPECT_EQ(name("beta"), "beta2");
  EXPECT_EQ(name("gamma"), "gamma");
}

TEST_F(StringUnique, ManyNamesStillFoundOnceTheListBecomesATree) {
  Pool* pool = wmrpc(0, 4096, 0, nullptr);
  auto propose = [&](const std::string& proposal) {
    StringHandle out = nullptr;
    EXPECT_EQ(unique(add(proposal), {item_ptr(attr::pool, pool)}, &out), 0);
    return out ? text(out) : "<null>";
  };
  for (char c = 'A'; c < 'A' + 20; ++c) EXPECT_EQ(name(std::string("col_") + c), std::string("col_") + c);
  // The root no longer carries the list mark, so the lookups below run against the tree.
  EXPECT_NE(registry_->link.balance, kListMark);
  // Each proposal must find its earlier twin to get the 2; these nodes come from `pool`.
  for (char c = 'A'; c < 'A' + 20; ++c) EXPECT_EQ(propose(std::string("col_") + c), std::string("col_") + c + "2");
  // The reset comes before the pool is deleted, while the registry still links nodes made in it.
  reset();  // frees the nodes of the manager's pool only
  xmpoold(pool);
  EXPECT_EQ(name("col_A"), "col_A");
}

TEST_F(StringUnique, BadRequestsAreRefused) {
  StringHandle out = add("x");
  EXPECT_TRUE(status_is(unique(add("x"), {item_i32(attr::name_mode, 5)}, &out), namestatus::bad_request));
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(status_is(unique(add("x"), {item_i32(attr::uniqueness, 2)}, &out), namestatus::bad_request));
  // A null proposal is no error: the status is 0 and the result null.
  EXPECT_EQ(unique(nullptr, {item_i32(attr::uniqueness, 1)}, &out), 0);
  EXPECT_EQ(out, nullptr);
  AttributeItem no_registry[2] = {item_ptr(attr::positional, nullptr), item_of(attr::positional, ty::handle)};
  EXPECT_TRUE(status_is(send(manager_, sel::unique, *no_registry), namestatus::bad_request));
  EXPECT_TRUE(status_is(send(manager_, sel::unique), smstatus::too_few_items));
}

}  // namespace
