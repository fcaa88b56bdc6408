/*
 * Sends the string manager arrays of attribute items and checks what it writes back into them: a
 * handle or buffer item becomes a text item with an address and a length. Option items such as a
 * width, reserved bytes or a string set come before the handles they apply to, so the order of the
 * items matters. Copies placed in a string set live in that set's pages, and the store links its
 * sets in a chain with the newest first. Further tests cover damaged handles, raw text, redirected
 * messages and a handle that belongs to another task's store.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/core/messages.h"
#include "host/core/narrowing.h"
#include "tests/yol/strings/string_store_fixture.h"

using namespace testing_support;

namespace {
class StringSets : public StringStoreTest {
 protected:
  // Item 0 is the slot in which the new set comes back; the extra items follow it. A null store
  // means the fixture's own. A set that a test does not delete is freed with its store, because
  // deleting a store frees the sets of its chain.
  StringSet* make_set(std::vector<AttributeItem> extra = {}, Object* store = nullptr) {
    std::vector<AttributeItem> items{item_of(attr::positional, ty::pointer)};
    items.insert(items.end(), extra.begin(), extra.end());
    EXPECT_EQ(wobmth(store ? store : store_, nullptr, sel::string_set, size32(items.size()),
                     items.data()),
              0);
    EXPECT_EQ(items[0].type, ty::pointer);
    return static_cast<StringSet*>(items[0].v.ptr);
  }
  // Returns the status unchecked, so that tests can also expect a refusal.
  Status set_call(int32_t selector, StringSet* set) {
    AttributeItem it = item_ptr(attr::positional, set);
    return send(store_, selector, it);
  }
  static std::string text_of(const AttributeItem& it) {
    EXPECT_EQ(it.type, ty::text);
    return std::string(it.text_view());
  }
};

TEST_F(StringSets, GetIntoTheCallersBufferOrTheScratchBuffer) {
  StringHandle h = add("Title text");
  char buffer[12];
  std::memset(buffer, '#', sizeof buffer);
  // Two handle and buffer pairs go in one call: the first offers 6 of the array's 12 bytes, the
  // second offers no buffer and so gets the scratch buffer.
  AttributeItem items[4] = {handle_item(attr::string_handle, h), item_text(attr::buffer, {buffer, 6}),
                            handle_item(attr::string_handle, h), item_of(attr::buffer, ty::text)};
  ASSERT_EQ(send(store_, sel::get_string, items), 0);
  EXPECT_EQ(text_of(items[1]), "Title ");  // at most the buffer's length
  // The untouched # signs show that nothing is written past the 6 bytes, not even a zero byte.
  EXPECT_EQ(std::string(buffer, sizeof buffer), "Title ######");
  EXPECT_EQ(items[1].p.text, buffer);
  EXPECT_EQ(text_of(items[3]), "Title text");
  EXPECT_EQ(items[3].p.text, data()->scratch);

  // Bytes left free before the result in the scratch buffer.
  AttributeItem before[3] = {item_i32(attr::before, 4), handle_item(attr::string_handle, h),
                             item_of(attr::buffer, ty::text)};
  ASSERT_EQ(send(store_, sel::get_string, before), 0);
  EXPECT_EQ(before[2].p.text, data()->scratch + 4);
  EXPECT_EQ(text_of(before[2]), "Title text");
}

TEST_F(StringSets, GetNeedsTwoItems) {
  // A lone handle item leaves no place for the result.
  AttributeItem one = handle_item(attr::string_handle, add("x"));
  Status s = send(store_, sel::get_string, one);
  EXPECT_TRUE(status_is(s, smstatus::too_few_items));
  EXPECT_NE(host_status_text(s).find("YOL.STRING_MANAGER"), std::string::npos);
}

TEST_F(StringSets, NullOrDamagedHandlesExpandToNothing) {
  // This is a copy of the record, so the damage below does not reach the store's own handle. get
  // also checks for status 0: a bad handle gives an empty text, not an error.
  StringHandleRecord damaged = *add("valid");
  damaged.offset = 3;  // not the start of an entry
  EXPECT_EQ(get(nullptr), "");
  EXPECT_EQ(get(&damaged), "");
  damaged.page = 999;
  EXPECT_EQ(get(&damaged), "");
}

TEST_F(StringSets, Justification) {
  StringHandle h = add("hello");
  // The 5 letters in a width of 10 leave 5 blanks; when centred, 2 go before and 3 after, the odd
  // one to the right. A width smaller than the text, such as 3 or 0, does not cut it.
  struct Case {
    int32_t width;
    char mode;
    const char* result;
  } cases[] = {
      {10, 'c', "  hello   "}, {10, 'C', "  hello   "}, {8, 'r', "   hello"},
      {8, 'l', "hello   "},    {3, 'c', "hello"},       {0, 'r', "hello"},
  };
  for (const auto& c : cases) {
    AttributeItem mode = item_of(attr::justify, ty::byte);
    mode.v.b = static_cast<int8_t>(c.mode);
    EXPECT_EQ(get(h, {item_i32(attr::justify_width, c.width), mode}), c.result) << c.width << c.mode;
  }
  // Inside a set the copy is padded the same way.
  StringSet* set = make_set();
  AttributeItem mode = item_of(attr::justify, ty::byte);
  mode.v.b = 'c';
  // The width, the mode and the set all stand before the handle item that uses them.
  AttributeItem items[4] = {item_i32(attr::justify_width, 10), mode, item_ptr(attr::string_set, set),
                            handle_item(attr::into_set, h)};
  ASSERT_EQ(send(store_, sel::get_string, items), 0);
  EXPECT_EQ(text_of(items[3]), "  hello   ");
}

TEST_F(StringSets, CopiesIntoASetAndItsReset) {
  StringHandle a = add("first"), b = add("second");
  StringSet* set = make_set();
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(std::string(set->eye_catcher, 4), "OsEt");
  EXPECT_EQ(set->page_size, 4096);
  // The reserved bytes apply to both copies: "first" takes 2 + 5 + 3 = 10 bytes and "second" 2 + 6
  // + 3 = 11, so the set has used 21. The second text therefore starts 10 bytes after the first.
  AttributeItem items[5] = {item_i32(attr::before, 2), item_i32(attr::after, 3), item_ptr(attr::string_set, set),
                            handle_item(attr::into_set, a), handle_item(attr::into_set, b)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 5)), 0);
  EXPECT_EQ(text_of(items[3]), "first");
  EXPECT_EQ(text_of(items[4]), "second");
  // Each copy has its reserved bytes around it, in the set's page.
  EXPECT_EQ(items[4].p.text, items[3].p.text + 5 + 3 + 2);
  EXPECT_EQ(set->string_count, 2);
  EXPECT_EQ(set->bytes_used, (2 + 5 + 3) + (2 + 6 + 3));

  // A reset sets the counts to zero but keeps the set and one page for reuse, so the texts copied
  // before it must not be used any more.
  ASSERT_EQ(set_call(sel::reset_string_set, set), 0);
  EXPECT_EQ(set->string_count, 0);
  EXPECT_EQ(set->bytes_used, 0);
  EXPECT_EQ(set->page_count, 1);
  EXPECT_EQ(data()->set_chain, set);  // the set keeps its place
}

TEST_F(StringSets, ItemIntoSetWithoutASetIsEmpty) {
  StringHandle h = add("lost");
  // Zeroed records stand where a set is expected. The first handle comes before any set item and
  // the last one after this false set; both become empty texts while the call still returns 0.
  StringHandleRecord fake_set[4] = {};
  AttributeItem items[3] = {handle_item(attr::into_set, h), item_ptr(attr::string_set, fake_set),
                            handle_item(attr::into_set, h)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 3)), 0);
  for (int i : {0, 2}) {
    EXPECT_EQ(items[i].type, ty::text);
    EXPECT_EQ(items[i].v.counted.len, 0);
    EXPECT_EQ(items[i].p.text, nullptr);
  }
}

TEST_F(StringSets, AfterItem2175EveryFreshHandleGoesIntoTheSet) {
  StringSet* set = make_set();
  StringHandle a = add("alpha"), b = add("beta");
  AttributeItem skipped = handle_item(attr::string_handle, b);
  skipped.status = 1;  // a handle item whose status word is set is not touched
  // Once the all_into_set item is read, the id of a handle item no longer matters: string_handle
  // and even 0 are both copied into the set.
  AttributeItem items[5] = {item_ptr(attr::all_into_set, set), handle_item(attr::string_handle, a),
                            item_i32(attr::justify_width, 20), skipped, handle_item(0, b)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 5)), 0);
  EXPECT_EQ(text_of(items[1]), "alpha");
  EXPECT_EQ(items[2].type, ty::i32);  // not a handle: left alone, and not read as an option
  EXPECT_EQ(items[3].type, ty::handle);
  EXPECT_EQ(text_of(items[4]), "beta");
}

TEST_F(StringSets, GetRawGivesTheStoredTextOfPlainTextsOnly) {
  StringHandle text = add("raw text");
  // The text is defined in the host first; the handle made below holds only the table and the
  // number.
  host_message_define(7101, 1, "a message");
  StringHandle message = add_message(7101, 1);
  char buffer[8] = {'-', '-', '-', '-', '-', '-', '-', '-'};
  // One handle serves two outputs: the buffer item receives a copy, and the last item is pointed
  // at the stored text.
  AttributeItem items[4] = {item_of(attr::positional, ty::i32), handle_item(1, text), item_text(attr::buffer, {buffer, 4}),
                            item_of(attr::into_set, ty::text)};
  ASSERT_EQ(send(store_, sel::get_raw, items), 0);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "raw ----");  // the four bytes given, no more
  EXPECT_EQ(items[2].v.counted.len, 4);  // the buffer item is not changed
  EXPECT_EQ(text_of(items[3]), "raw text");
  // "raw text" has 8 characters, so index 8 is the byte just after it.
  EXPECT_EQ(items[3].p.text[8], 0);  // in place: the stored text with its zero byte

  // The first call wrote into the buffer, so it is filled again to show that a message leaves it
  // alone.
  std::memset(buffer, '-', sizeof buffer);
  AttributeItem on_message[4] = {item_of(attr::positional, ty::i32), handle_item(1, message), item_text(attr::buffer, {buffer, 4}),
                                 item_of(attr::into_set, ty::text)};
  ASSERT_EQ(send(store_, sel::get_raw, on_message), 0);
  EXPECT_EQ(std::string(buffer, sizeof buffer), "--------");
  EXPECT_EQ(on_message[3].v.counted.len, 0);
  EXPECT_EQ(on_message[3].p.text, nullptr);
}

TEST_F(StringSets, DeletingSetsLeavesTheStoresOwnStrings) {
  StringHandle h = add("the store's own");
  // A null set is accepted by delete, which then does nothing, but refused by reset.
  EXPECT_EQ(set_call(sel::del_string_set, nullptr), 0);
  EXPECT_EQ(get(h), "the store's own");
  EXPECT_TRUE(status_is(set_call(sel::reset_string_set, nullptr), smstatus::invalid_request));
  EXPECT_EQ(get(h), "the store's own");

  StringSet* first = make_set();
  StringSet* second = make_set();
  EXPECT_EQ(data()->set_chain, second);
  // first was made earlier and stands at the end of the chain, so removing it must change
  // second->next and not the head.
  EXPECT_EQ(set_call(sel::del_string_set, first), 0);
  EXPECT_EQ(data()->set_chain, second);
  EXPECT_EQ(second->next, nullptr);
  // A set that is not in this store's chain is refused, not freed.
  EXPECT_TRUE(status_is(set_call(sel::del_string_set, first), smstatus::invalid_request));
}

TEST_F(StringSets, SetItemsAndTheirBounds) {
  // The set gets a pool of its own, so that live_bytes below counts only what string sets hold.
  Pool* set_pool = wmrpc(0, 4096, 0, session_->context);
  StringSet* set = make_set({item_ptr(attr::pool, set_pool), item_i64(attr::page_size, 200),
                             item_i32(attr::message_table, 7102), item_i32(attr::message_block, 2),
                             item_i32(attr::message_block_size, 10)});
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->pool, set_pool);
  // The 200 asked for is kept as 204, still too small for the 300 bytes copied below.
  EXPECT_EQ(set->page_size, 204);
  EXPECT_EQ(set->message_table, 7102);
  EXPECT_EQ(set->message_block, 2);
  EXPECT_EQ(set->message_block_size, 10);
  EXPECT_EQ(set->owned, 1);

  // A copy larger than a page gets a page of its own.
  StringHandle big = add(std::string(300, 'b'));
  AttributeItem items[2] = {item_ptr(attr::string_set, set), handle_item(attr::into_set, big)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 2)), 0);
  EXPECT_EQ(text_of(items[1]), std::string(300, 'b'));
  EXPECT_EQ(set->page_count, 2);

  std::vector<AttributeItem> bad{item_of(attr::positional, ty::pointer), item_i64(attr::page_size, 40000)};
  EXPECT_TRUE(status_is(send(store_, sel::string_set, std::span(bad.data(), 2)), smstatus::invalid_request));

  // Deleting the store frees the sets of its chain.
  Object* other = nullptr;
  ASSERT_EQ(make_store(&other), 0);
  // This set is left undeleted on purpose: the drop in live_bytes must come from deleting its
  // store.
  make_set({item_ptr(attr::pool, set_pool)}, other);
  const int64_t with_set = set_pool->live_bytes;
  ASSERT_EQ(host_delete(other), 0);
  EXPECT_LT(set_pool->live_bytes, with_set);
  // The set lives in set_pool, so it has to go before the pool does. Otherwise TearDown would
  // delete the store with a set in its chain whose memory is gone.
  ASSERT_EQ(set_call(sel::del_string_set, set), 0);
  EXPECT_EQ(set_pool->live_bytes, 0);
  xmpoold(set_pool);
}

TEST_F(StringSets, ASetRedirectsMessagesToItsTableAndBlock) {
  host_message_define(7301, 1, "Default %d");
  host_message_define(7302, 21, "Redirected %d");
  AttributeItem seven[1] = {item_i32(attr::positional, 7)};
  StringHandle h = add_message(7301, 1, {item_list(kContinueList, seven, 1)});
  // Message 1 is looked up at block 2 * block size 10 + 1 = 21 in table 7302, which is why the
  // text was defined under that number.
  StringSet* set = make_set({item_i32(attr::message_table, 7302), item_i32(attr::message_block, 2),
                             item_i32(attr::message_block_size, 10)});
  AttributeItem items[2] = {item_ptr(attr::string_set, set), handle_item(attr::into_set, h)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 2)), 0);
  EXPECT_EQ(text_of(items[1]), "Redirected 7");
  // Without the set the same handle still reads its own table, so the redirection belongs to the
  // set and not to the string.
  EXPECT_EQ(get(h), "Default 7");
}

TEST_F(StringSets, HandleOfAnotherStoreExpandsUnderThatStoresLock) {
  // The second task has its own string manager. The handle is made there, but the requests below
  // go to the fixture's store, which has to work with both.
  Task* t = host_task_begin(session_, "OTHER");
  TaskControlBlock* b = yolilcb(t->context, 1);
  ASSERT_NE(b, nullptr);
  StringHandle foreign = string_add_plain(string_manager_data(b->string_manager), "from the other task", -1);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(get(foreign), "from the other task");
  StringSet* set = make_set();
  AttributeItem items[2] = {item_ptr(attr::string_set, set), handle_item(attr::into_set, foreign)};
  ASSERT_EQ(send(store_, sel::get_string, std::span(items, 2)), 0);
  EXPECT_EQ(text_of(items[1]), "from the other task");
  // Neither lock is left held.
  EXPECT_EQ(data()->lock.depth, 0);
  // A depth other than 0 would mean that a lock was taken more often than it was released.
  EXPECT_EQ(string_manager_data(b->string_manager)->lock.depth, 0);
  host_task_end(t);
}
}  // namespace
