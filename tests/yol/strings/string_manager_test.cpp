/*
 * Tests a store that hands out one shared handle per distinct string, where a string is a literal
 * text, a host message reference, or either of these with arguments. Most tests add strings
 * through the fixture's store, then check the handle's key, its page entry, the text read back and
 * the store's byte counts. Some replace the global hash hook to force collisions, so the hook has
 * to be set before the first add of the test. The last tests cover deletion, with and without the
 * flag that keeps the default set readable, and the store that belongs to a task.
 */
#include "yol/include/string_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "host/core/log.h"
#include "host/core/messages.h"
#include "tests/yol/strings/string_store_fixture.h"
#include "yol/include/control_blocks.h"

using namespace testing_support;

namespace {
using StringManager = StringStoreTest;

// Sends the stats selector with the set as input and reads the two totals back out of the same
// array. Results are picked by position, so the order of the items must match the indexes used
// below. The callers here pass a null set and get totals that include the strings they added
// without naming one.
int64_t stats_bytes(Object* store, StringSet* set, int32_t* count) {
  AttributeItem items[3] = {item_ptr(attr::string_set, set), item_of(attr::bytes_used, ty::i64),
                            item_of(attr::string_count, ty::i32)};
  EXPECT_EQ(send(store, sel::stats, items), 0);
  *count = items[2].v.i32;
  return items[1].v.i64;
}

TEST_F(StringManager, SameTextGivesSameHandleAndIsCountedOnce) {
  StringHandle a = add("Column Header");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(add("Column Header"), a);
  int32_t count = 0;
  stats_bytes(store_, nullptr, &count);
  EXPECT_EQ(count, 1);

  // Case matters for identity; the text CRC ignores it.
  StringHandle upper = add("COLUMN HEADER");
  ASSERT_NE(upper, nullptr);
  EXPECT_NE(upper, a);
  EXPECT_NE(upper->key, a->key);
  EXPECT_EQ(upper->text_crc, a->text_crc);
  EXPECT_EQ(a->manager, data());

  // The entry: "OsT", plain flag, big-endian key and text lengths, the text and a zero byte.
  const uint8_t* e = string_entry(a);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(std::memcmp(e, "OsT", 3), 0);
  EXPECT_EQ(e[3], entryflag::plain);
  // Each length takes two bytes, high byte first: e[4] and e[5] hold the key length, 0 * 256 + 13,
  // and e[7] is the low byte of the text length. With the three letters and the flag byte that
  // makes an 8-byte header, so the text starts at e + 8.
  EXPECT_EQ(e[4], 0);
  EXPECT_EQ(e[5], 13);
  EXPECT_EQ(e[7], 13);
  EXPECT_STREQ(reinterpret_cast<const char*>(e + 8), "Column Header");

  EXPECT_EQ(get(a), "Column Header");
  EXPECT_EQ(length(a), 13);
  // A null handle, which add returns for empty text, counts as length 0 instead of an error.
  EXPECT_EQ(length(nullptr), 0);
}

// The values are CRC-32/MPEG-2 (polynomial 0x04C11DB7, start 0xFFFFFFFF, no
// final xor), computed outside this code.
TEST_F(StringManager, HashIsTheMsbFirstCrcOfTheKindByteAndTheText) {
  const uint32_t* table = data()->crc_table;
  // The second argument is the running CRC, which is how a kind byte can be hashed ahead of the
  // text.
  EXPECT_EQ(string_crc(table, 0xFFFFFFFFu, "123456789", 9), 0x0376E6E7u);
  StringHandle h = add("ab");
  EXPECT_EQ(h->key, 0xF669D003u);       // the kind byte "t", then "ab"
  EXPECT_EQ(h->text_crc, 0xAEEC82F4u);  // "AB": the text CRC ignores case
  StringHandle c = add("Column Header");
  EXPECT_EQ(c->key, 0x654C4200u);
  EXPECT_EQ(c->text_crc, 0x39F050A5u);
  EXPECT_EQ(add("COLUMN HEADER")->key, 0x81B85CBEu);
  // With no bytes to process the start value comes back unchanged. A message handle without
  // arguments carries this same value as its text CRC.
  EXPECT_EQ(string_text_crc(table, "", 0), 0xFFFFFFFFu);
}

TEST_F(StringManager, NoTextAndNoMessageGivesANullHandle) {
  // Starts at a nonzero value so that the 0 checked below proves the call wrote the status: a null
  // handle here is a normal result, not a failure.
  Status s = -1;
  std::vector<AttributeItem> items{item_of(attr::positional, ty::handle)};
  EXPECT_EQ(call_add(items, nullptr, &s), nullptr);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(add(""), nullptr);
  // A message number without a table (attribute 383 is 0).
  items = {item_of(attr::positional, ty::handle), item_i32(attr::message_number, 5)};
  EXPECT_EQ(call_add(items, nullptr, &s), nullptr);
  EXPECT_EQ(s, 0);
}

TEST_F(StringManager, ZeroTerminatedTextTakesItsLengthFromTheZeroByte) {
  std::vector<AttributeItem> items{item_of(attr::positional, ty::handle), item_of(attr::text, ty::text)};
  // A length of 0xFFFF marks zero-terminated text. It is not taken as 65535 bytes; the store
  // measures the text, 10 bytes here, and so finds the same string as the plain add.
  items[1].v.counted.len = 0xFFFF;
  items[1].p.text = "up to here";
  StringHandle h = call_add(items, nullptr, nullptr);
  EXPECT_EQ(h, add("up to here"));
}

TEST_F(StringManager, PageSizeBoundsTheLargestEntry) {
  Object* small = nullptr;
  ASSERT_EQ(make_store(&small, {item_i64(attr::page_size, 1000)}), 0);
  // The attribute gives the usable size; the stored page size is 4 bytes larger.
  EXPECT_EQ(data(small)->default_set.page_size, 1004);
  // 1004 - 17 = 987 characters. The entry then takes 8 + 987 + 1 = 996 bytes, and the other 8
  // bytes of the page are not available to it.
  const int32_t fits = 1004 - 17;  // 8-byte header and a zero byte
  EXPECT_NE(add(std::string(fits, 'x'), {}, small), nullptr);
  EXPECT_EQ(add(std::string(fits + 1, 'y'), {}, small), nullptr);
  host_delete(small);
}

TEST_F(StringManager, PageSizesWhoseOffsetsWouldNotFitAreRefused) {
  for (int64_t usable : {int64_t{-1}, int64_t{0}, int64_t{63}, int64_t{32768}, int64_t{1} << 40}) {
    // Measured before each attempt, because a refused creation must give back whatever it had
    // taken from the pool.
    const int64_t before = pool_->live_bytes;
    Object* s = reinterpret_cast<Object*>(1);
    Status st = make_store(&s, {item_i64(attr::page_size, usable)});
    EXPECT_TRUE(status_is(st, smstatus::invalid_request)) << usable;
    EXPECT_EQ(pool_->live_bytes, before) << usable;
    EXPECT_NE(host_status_text(st).find("YOL.STRING_MANAGER"), std::string::npos);
  }
  Object* largest = nullptr;
  // 32767 is the upper limit, one below the refused 32768. Its longest text is 32767 + 4 - 17 =
  // 32754 characters, written below as 32767 - 13.
  ASSERT_EQ(make_store(&largest, {item_i64(attr::page_size, 32767)}), 0);
  EXPECT_NE(add(std::string(32767 - 13, 'z'), {}, largest), nullptr);
  host_delete(largest);
}

TEST_F(StringManager, ScanOffStoresTextsPlainAndGetCopiesThem) {
  // Scanning is on by default, so it has to be switched off before the add; the setting takes
  // effect when a string is added.
  EXPECT_EQ(get_attribute(attr::scan_directives), 1);
  AttributeItem off = item_i32(attr::scan_directives, 0);
  ASSERT_EQ(send(store_, sel::set_attrs, off), 0);
  StringHandle h = add("100%d done %s");
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(string_entry(h)[3] & entryflag::plain);
  EXPECT_EQ(get(h), "100%d done %s");

  // Item 2441 overrides the attribute for one call.
  ASSERT_EQ(send(store_, sel::set_attrs, std::span(&(off = item_i32(attr::scan_directives, 1)), 1)), 0);
  StringHandle once = add("%d per call", {item_i32(attr::scan_directives, 0)});
  EXPECT_TRUE(string_entry(once)[3] & entryflag::plain);
  // With scanning on, a text that contains a directive is not flagged plain even when no arguments
  // come with it.
  EXPECT_FALSE(string_entry(add("%d scanned"))[3] & entryflag::plain);
}

TEST_F(StringManager, MessageWithoutArgumentsKeepsNoEntryAndCachesItsLength) {
  host_message_define(7001, 12, "Twelve chars");
  StringHandle h = add_message(7001, 12);
  ASSERT_NE(h, nullptr);
  // Page and offset of -1 mean that the handle has no page entry, so string_entry returns null for
  // it. The key alone identifies the message: table in the upper 16 bits, number in the lower,
  // here 0x1B59000C.
  EXPECT_EQ(h->page, -1);
  EXPECT_EQ(h->offset, -1);
  EXPECT_EQ(h->key, (7001u << 16) | 12u);
  EXPECT_EQ(h->text_crc, 0xFFFFFFFFu);
  EXPECT_EQ(string_entry(h), nullptr);
  EXPECT_EQ(add_message(7001, 12), h);

  EXPECT_EQ(length(h), 12);
  host_message_define(7001, 12, "now a longer text");
  EXPECT_EQ(length(h), 12);  // read once, then answered from the handle

  // The default table comes from attribute 383.
  AttributeItem table = item_i32(attr::message_table, 7001);
  ASSERT_EQ(send(store_, sel::set_attrs, table), 0);
  // No table item is passed, so the table comes from the attribute just set. Table and number give
  // the same key as before, hence the same handle.
  std::vector<AttributeItem> items{item_of(attr::positional, ty::handle), item_i32(attr::message_number, 12)};
  EXPECT_EQ(call_add(items, nullptr, nullptr), h);
}

TEST_F(StringManager, UnreadableMessageHasLengthZeroAndIsLogged) {
  // Adding succeeds although the message was never defined: without arguments its text is not read
  // until the length is asked for.
  StringHandle h = add_message(7002, 1);
  ASSERT_NE(h, nullptr);
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(length(h), 0);
  // Null ends the capture; do this while the string that receives the log still exists.
  host_log_capture(nullptr);
  EXPECT_NE(log.find("ERROR:"), std::string::npos);
  // The failed read leaves the offset at its initial -1.
  EXPECT_EQ(h->offset, -1);
}

TEST_F(StringManager, MessageNumbersOutsideTheStoredRangeAreRefused) {
  Status s = 0;
  // The table number must fit the upper 16 bits of the key, and 70000 does not. The message number
  // has a tighter limit: 40000 is refused although it is below 65536.
  EXPECT_EQ(add_message(70000, 1, {}, &s), nullptr);
  EXPECT_TRUE(status_is(s, smstatus::invalid_request));
  EXPECT_EQ(add_message(1, 40000, {}, &s), nullptr);
  EXPECT_TRUE(status_is(s, smstatus::invalid_request));
}

uint32_t g_forced = 0;
// Ignores the text, so every string gets the hash the test put in g_forced. The hook is a plain
// function without a context argument, hence the global.
uint32_t forced_hash(const char*, int32_t) { return g_forced; }

TEST_F(StringManager, EqualHashAndLengthStillCompareBytes) {
  string_hash_hook = forced_hash;
  g_forced = 0x12345605u;
  StringHandle a = add("alpha");
  StringHandle b = add("bravo");  // same hash, same length, other bytes
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->key, 0x12345605u);
  EXPECT_NE(b->key, a->key);  // moved on by the retry byte
  EXPECT_EQ(add("alpha"), a);
  // Finding "bravo" again has to repeat the same path: meet "alpha" under the forced hash, see
  // that the bytes differ, then retry with the changed key.
  EXPECT_EQ(add("bravo"), b);
  EXPECT_EQ(get(a), "alpha");
  EXPECT_EQ(get(b), "bravo");
  EXPECT_NE(add("bravo!"), nullptr);  // other length: a string of its own
}

TEST_F(StringManager, FiveRetriesExhaustedStoreNothing) {
  string_hash_hook = forced_hash;
  g_forced = 77;
  std::set<StringHandle> handles;
  // All texts have length 2 and the same hash, so only the retries separate them. The first try
  // and five retries give six places; "t6" finds all of them taken and gets a null handle.
  for (const char* t : {"t0", "t1", "t2", "t3", "t4", "t5"}) handles.insert(add(t));
  EXPECT_EQ(handles.size(), 6u);
  EXPECT_EQ(handles.count(nullptr), 0u);
  EXPECT_EQ(add("t6"), nullptr);
  // A full chain must not stop strings already stored from being found.
  for (const char* t : {"t0", "t1", "t2", "t3", "t4", "t5"}) EXPECT_EQ(get(add(t)), t);
}

// Skips the leading letter and puts the number above the low seven bits, which stay 5. "k3" gives
// 3 * 128 + 5 = 389: the keys differ but share a bucket. atoi ignores the length argument, so the
// text must end in a zero byte.
uint32_t same_bucket(const char* text, int32_t) { return (static_cast<uint32_t>(std::atoi(text + 1)) << 7) | 5u; }

TEST_F(StringManager, FourteenthCollisionTurnsTheBucketIntoATree) {
  string_hash_hook = same_bucket;
  std::vector<StringHandle> handles;
  for (int i = 0; i < 14; ++i) {
    handles.push_back(add("k" + std::to_string(i)));
    HashNode* head = data()->text_buckets[5];
    ASSERT_NE(head, nullptr);
    // The list mark on the head node tells a list from a tree. It is still there after 13 strings
    // (i = 12) and gone once the 14th (i = 13) is in.
    EXPECT_EQ(head->balance == kListMark, i < 13) << i;
  }
  // Converting the bucket must neither lose a string nor change its handle, since callers keep
  // these pointers.
  for (int i = 0; i < 14; ++i) EXPECT_EQ(add("k" + std::to_string(i)), handles[static_cast<size_t>(i)]);
}

// 32-bit FNV-1a with the low seven bits cleared. The upper 25 bits still vary, so the strings can
// spread out once the bucket count grows and more bits select the bucket.
uint32_t low_bits_zero(const char* text, int32_t length) {
  uint32_t h = 2166136261u;
  for (int32_t i = 0; i < length; ++i) h = (h ^ static_cast<uint8_t>(text[i])) * 16777619u;
  return h & ~0x7Fu;
}

TEST_F(StringManager, ManyTextsStayFoundAsTheBucketsGrow) {
  string_hash_hook = low_bits_zero;  // every text starts in bucket 0, which becomes a tree
  std::vector<StringHandle> handles;
  for (int i = 0; i < 3000; ++i) handles.push_back(add("text number " + std::to_string(i)));
  EXPECT_GT(data()->text_bucket_count, kTextBuckets);
  for (int i = 0; i < 3000; ++i) {
    // Handles given out before the buckets grew must still be the ones found afterwards.
    ASSERT_EQ(add("text number " + std::to_string(i)), handles[static_cast<size_t>(i)]) << i;
    ASSERT_EQ(get(handles[static_cast<size_t>(i)]), "text number " + std::to_string(i));
  }
  int32_t count = 0;
  stats_bytes(store_, nullptr, &count);
  // Still 3000 after every text was added a second time: a repeated add only looks up.
  EXPECT_EQ(count, 3000);
}

TEST_F(StringManager, LongestKeyAttributes) {
  add("four");
  add("eleven char");
  EXPECT_EQ(get_attribute(attr::longest_key), 11);
  // Both maxima start out equal. The one that can be reset then restarts from 0 and follows only
  // later strings, giving 6 for "six ch", while the overall one stays at 11.
  EXPECT_EQ(get_attribute(attr::longest_key_since), 11);
  AttributeItem reset = item_i32(attr::longest_key_since, 0);
  ASSERT_EQ(send(store_, sel::set_attrs, reset), 0);
  add("six ch");
  EXPECT_EQ(get_attribute(attr::longest_key_since), 6);
  EXPECT_EQ(get_attribute(attr::longest_key), 11);
  // The overall maximum is read-only: the set call must fail and leave the value alone.
  AttributeItem ro = item_i32(attr::longest_key, 0);
  EXPECT_TRUE(failed(send(store_, sel::set_attrs, ro)));
  EXPECT_EQ(get_attribute(attr::longest_key), 11);
}

TEST_F(StringManager, StatsCountBytesAndStrings) {
  int32_t count = 0;
  add("1234567");  // 8 + 7 + 1 bytes: the next entry needs no rounding
  const int64_t before = stats_bytes(store_, nullptr, &count);
  add("abcdefgh");  // 8 + 8 + 1 bytes
  add_message(7003, 1);
  // 48 is the cost of each handle. The message adds only that, since it has no page entry, so the
  // difference is 17 + 96 = 113.
  EXPECT_EQ(stats_bytes(store_, nullptr, &count) - before, 17 + 2 * 48);
  EXPECT_EQ(count, 3);
  add("x");  // 7 bytes of rounding first
  // Entries start on multiples of 8. The first two end at 16 + 17 = 33, so 7 bytes of padding lead
  // to 40, and "x" then takes 8 + 1 + 1 = 10. With three handles the difference is 178.
  EXPECT_EQ(stats_bytes(store_, nullptr, &count) - before, 17 + 7 + 10 + 3 * 48);
}

TEST_F(StringManager, TooManyArgumentItemsAreRefused) {
  AttributeItem args[17];
  for (auto& a : args) a = item_i32(attr::positional, 1);
  Status s = 0;
  // The text has a single directive, so the refusal comes from the number of items passed, not
  // from matching them to directives.
  EXPECT_EQ(add("%d", {item_list(kContinueList, args, 17)}, nullptr, &s), nullptr);
  EXPECT_TRUE(status_is(s, smstatus::too_many_arguments));
  EXPECT_NE(host_status_text(s).find("YOL.STRING_MANAGER"), std::string::npos);
}

TEST_F(StringManager, ArgumentsWithoutDirectivesAreDropped) {
  AttributeItem args[1] = {item_i32(attr::positional, 5)};
  StringHandle h = add("no directive here", {item_list(kContinueList, args, 1)});
  // With nothing to fill in, the arguments play no part in the string's identity, and both adds
  // share one handle.
  EXPECT_EQ(h, add("no directive here"));
  EXPECT_TRUE(string_entry(h)[3] & entryflag::plain);
}

TEST_F(StringManager, NameModeMakesTheTextAValidName) {
  // Mode 3 turns blanks into underscores and puts one before a leading digit. Mode 1 also changes
  // to upper case and cuts at 8 characters. Mode 4 only drops trailing blanks in this example.
  struct Case {
    int32_t mode;
    const char* text;
    const char* name;
  } cases[] = {
      {3, "my column", "my_column"},
      {1, "a long name here", "A_LONG_N"},
      {4, "any text at all  ", "any text at all"},
      {3, "1st", "_1st"},
  };
  for (const auto& c : cases) {
    StringHandle h = add(c.text, {item_i32(attr::name_mode, c.mode)});
    ASSERT_NE(h, nullptr) << c.text;
    EXPECT_EQ(get(h), c.name) << c.mode;
    EXPECT_EQ(h, add(c.name));  // the name is both key and stored text
  }
  Status s = 0;
  EXPECT_EQ(add("x", {item_i32(attr::name_mode, 9)}, nullptr, &s), nullptr);
  EXPECT_TRUE(status_is(s, smstatus::invalid_request));
}

TEST_F(StringManager, TextWithPlainArgumentsIsStoredAsItsExpansion) {
  AttributeItem args[2] = {item_i32(attr::positional, 5), item_text(attr::positional, "rows")};
  // Neither argument is a handle, so the text is expanded during the add and only the result is
  // stored. That is why it shares its handle with the literal "Total 5 rows" and lacks the
  // formatted flag.
  StringHandle h = add("Total %d %s", {item_list(kContinueList, args, 2)});
  ASSERT_NE(h, nullptr);
  args[0].v.i32 = 6;  // the values were taken when the string was added
  EXPECT_EQ(get(h), "Total 5 rows");
  EXPECT_EQ(h, add("Total 5 rows"));
  EXPECT_EQ(string_entry(h)[3] & entryflag::formatted, 0);

  int32_t value = 42;
  StringHandle v = add_va("Value %d", value);
  value = 43;
  EXPECT_EQ(get(v), "Value 42");
  EXPECT_EQ(v, add("Value 42"));

  // With scanning off the directives stay as they are.
  EXPECT_EQ(get(add("100%d", {item_list(kContinueList, args, 1), item_i32(attr::scan_directives, 0)})), "100%d");
}

// Explicit arguments carry no width or decimals: the directive's own apply.
TEST_F(StringManager, ExplicitTextArgumentsTakeTheDirectivesDecimals) {
  AttributeItem args[1] = {item_text(attr::positional, "abcdef")};
  EXPECT_EQ(get(add("[%.2s]", {item_list(kContinueList, args, 1)})), "[ab]");
  // Three characters are taken and padded to width 8. Unlike in printf, the minus sign puts the
  // padding on the left here: five blanks, then "abc".
  EXPECT_EQ(get(add("[%-8.3s]", {item_list(kContinueList, args, 1)})), "[     abc]");
  // Kept with its arguments (a handle among them), the text is cut when expanded.
  AttributeItem with_handle[2] = {item_text(attr::positional, "abcdef"), handle_item(0, add("Sales"))};
  StringHandle h = add("[%.2s] %k", {item_list(kContinueList, with_handle, 2)});
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(string_entry(h)[3] & entryflag::formatted, entryflag::formatted);
  EXPECT_EQ(get(h), "[ab] Sales");
}

TEST_F(StringManager, TextWithAHandleArgumentKeepsItsArguments) {
  StringHandle inner = add("Sales");
  AttributeItem args[2] = {handle_item(0, inner), item_text(attr::positional, "2024")};
  StringHandle h = add("Report of %k for %s", {item_list(kContinueList, args, 2)});
  ASSERT_NE(h, nullptr);
  const uint8_t* e = string_entry(h);
  EXPECT_EQ(e[3] & (entryflag::formatted | entryflag::plain), entryflag::formatted);
  EXPECT_EQ(get(h), "Report of Sales for 2024");
  EXPECT_EQ(length(h), 24);  // the length of its key text
  // Text and arguments together identify the string, so repeating both finds the same handle.
  EXPECT_EQ(add("Report of %k for %s", {item_list(kContinueList, args, 2)}), h);
  EXPECT_NE(add("Report of Sales for 2024"), nullptr);

  StringHandle via_list = add_va("Of %k", inner);
  EXPECT_EQ(get(via_list), "Of Sales");
  EXPECT_EQ(string_entry(via_list)[3] & entryflag::formatted, entryflag::formatted);
}

TEST_F(StringManager, MessageWithArgumentsIsKeptWithThem) {
  // The message must be defined before the add: once arguments are present its text is read right
  // away, and an unreadable one makes the add fail, as the end of this test shows.
  host_message_define(7201, 1, "Found %d errors");
  AttributeItem three[1] = {item_i32(attr::positional, 3)};
  StringHandle h = add_message(7201, 1, {item_list(kContinueList, three, 1)});
  ASSERT_NE(h, nullptr);
  EXPECT_GE(h->page, 0);
  EXPECT_EQ(string_entry(h)[3] & (entryflag::message | entryflag::formatted),
            entryflag::message | entryflag::formatted);
  EXPECT_EQ(get(h), "Found 3 errors");
  EXPECT_EQ(length(h), 14);
  EXPECT_EQ(add_message(7201, 1, {item_list(kContinueList, three, 1)}), h);
  AttributeItem four[1] = {item_i32(attr::positional, 4)};
  // The argument values are part of the identity: the same message with 4 instead of 3 is another
  // string.
  EXPECT_NE(add_message(7201, 1, {item_list(kContinueList, four, 1)}), h);

  Status s = 0;
  EXPECT_EQ(add_message(7202, 1, {item_list(kContinueList, three, 1)}, &s), nullptr);
  EXPECT_TRUE(failed(s));  // the message text cannot be read
}

TEST_F(StringManager, DelStringDoesNothing) {
  StringHandle h = add("kept");
  // The call reports success, yet the handle stays valid, so other holders of the same shared
  // handle are not affected.
  AttributeItem it = handle_item(0, h);
  EXPECT_EQ(send(store_, sel::del_string, it), 0);
  EXPECT_EQ(get(h), "kept");
}

TEST_F(StringManager, DeleteAtTaskEndLeavesTheDefaultSetUntilThePoolGoes) {
  StringHandle h = add("still readable");
  AttributeItem raw[3] = {item_of(attr::positional, ty::i32), handle_item(1, h), item_of(attr::into_set, ty::text)};
  // get_raw returns a pointer to the text instead of a copy, which lets the test look at the
  // stored bytes after the store is gone.
  ASSERT_EQ(send(store_, sel::get_raw, raw), 0);
  const char* text = raw[2].p.text;
  AttributeItem flag = item_flag(attr::delete_string_manager, 1);
  // With this flag the delete leaves the default set's memory to the pool, so the raw pointer
  // stays readable until the pool itself is dropped.
  ASSERT_EQ(host_delete(store_, 1, &flag), 0);
  store_ = nullptr;
  EXPECT_EQ(std::string(text, 14), "still readable");
}

TEST_F(StringManager, DeleteFreesEverythingFromThePool) {
  Object* s = nullptr;
  // Taken before the store is created, so the final comparison covers the store object as well as
  // its 500 strings. Without the flag, delete has to return all of it.
  const int64_t before = pool_->live_bytes;
  ASSERT_EQ(make_store(&s), 0);
  for (int i = 0; i < 500; ++i) add("string " + std::to_string(i), {}, s);
  ASSERT_EQ(host_delete(s), 0);
  EXPECT_EQ(pool_->live_bytes, before);
}

TEST_F(StringManager, TaskControlBlockCreatesTheStoreAndTaskEndDeletesIt) {
  Task* t = host_task_begin(session_, "PROC");
  TaskControlBlock* b = yolilcb(t->context, 1);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->string_manager, nullptr);
  StringManagerData* m = string_manager_data(b->string_manager);
  EXPECT_EQ(m->pool, b->string_pool);
  EXPECT_NE(string_add_plain(m, "task text", -1), nullptr);
  // A length of -1 means measure up to the zero byte, so it finds the same string as the explicit
  // length 9.
  EXPECT_EQ(string_add_plain(m, "task text", 9), string_add_plain(m, "task text", -1));
  // Task end deletes the store (with the flag 1863, then drops its pool): the
  // store's method trace shows its delete running then, and only then.
  uint32_t& mask = yolggcb(t->context)->trace_mask;
  write_trace_word(&mask, mask | trace::methods);
  std::string log;
  host_log_capture(&log);
  const std::string deleting = "OBJ(YOL.STRING_MANAGER) OM_delete(4) : Entered.";
  // Uses the store with tracing already on, so the check below shows that ordinary use logs no
  // delete before the task ends.
  EXPECT_EQ(string_add_plain(m, "more text", -1)->manager, m);
  EXPECT_EQ(log.find(deleting), std::string::npos) << log;
  host_task_end(t);
  host_log_capture(nullptr);
  write_trace_word(&mask, mask & ~trace::methods);
  EXPECT_NE(log.find(deleting), std::string::npos) << log;
  EXPECT_NE(log.find("OBJ(YOL.STRING_MANAGER) OM_delete(4) : Exited."), std::string::npos) << log;
}

TEST_F(StringManager, WordsOfTheFormatLanguageComeFromTheHostMessages) {
  const SeverityWord* w = data()->words;
  // Each word comes with its own length, and the strings are built from that instead of relying on
  // a zero byte.
  EXPECT_EQ(std::string(w[word::error].text, static_cast<size_t>(w[word::error].length)), "ERROR");
  EXPECT_EQ(std::string(w[word::column].text, static_cast<size_t>(w[word::column].length)), "column");
}
}  // namespace
