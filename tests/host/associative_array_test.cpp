/*
 * Exercises the associative array class through the host's message interface: an object is created
 * by class name, sent add, get and remove messages carrying attribute items, and judged by the
 * returned status and the item handed back. The fixture opens a session and creates one array
 * before each of its tests, then ends the session and resets the class records. The class lookup
 * test runs without the fixture or a session, so it does its own reset.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/classes/classes.h"
#include "host/classes/methods.h"
#include "host/core/pools.h"
#include "host/core/ids.h"
#include "host/core/tasks.h"

namespace {
constexpr int16_t kValueId = 544;  // any ids: a value keeps the id it came with
constexpr int16_t kTargetId = 596;

class AssociativeArrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    session_ = host_session_begin("T");
    // The creation items callers pass (sizing hints) are accepted.
    const AttributeItem hints[] = {item_i32(attr::collection_flags, 0), item_i32(attr::collection_kind, 11),
                                   item_i32(attr::collection_size, 10)};
    ASSERT_EQ(host_new_inst("collection", "AssociativeArray", &array_, nullptr, 3, hints), 0);
    ASSERT_NE(array_, nullptr);
  }
  void TearDown() override {
    // The session ends before the class records are reset, so an array that a test left behind
    // goes while its class record still stands.
    host_session_end(session_);
    host_classes_reset();
  }
  // The order of the two items matters: the key comes first, the value second.
  Status add(AttributeItem key, AttributeItem value) {
    AttributeItem items[2] = {key, value};
    return send(array_, sel::add, items);
  }
  // The out item goes in as the caller gave it.
  Status get(AttributeItem key, AttributeItem* out) {
    AttributeItem items[2] = {key, *out};
    // The second slot is copied back whatever the status, so a test can also see whether a failed
    // get touched the caller's item.
    Status s = send(array_, sel::get, items);
    *out = items[1];
    return s;
  }
  Status remove(AttributeItem key) { return send(array_, sel::remove, key); }
  // The address itself is the key; the const_cast only fits it to the field, and nothing here
  // reads or writes through it.
  static AttributeItem handle(const void* h) {
    AttributeItem it = item_of(attr::positional, ty::handle);
    it.v.ptr = const_cast<void*>(h);
    return it;
  }

  Session* session_ = nullptr;
  Object* array_ = nullptr;
};

TEST(AssociativeArrayClass, IsFoundInAnyCaseUnderCollection) {
  ClassRecord* a = nullptr;
  ClassRecord* b = nullptr;
  ASSERT_EQ(host_find_class("Collection", "associativeArray", &a), 0);
  ASSERT_EQ(host_find_class("COLLECTION", "ASSOCIATIVEARRAY", &b), 0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->layout->name, "COLLECTION.ASSOCIATIVEARRAY");
  EXPECT_EQ(a->parent->layout->name, "BASE.OBJECT");
  // One extra letter at the end must fail, so a name is not matched by its beginning.
  EXPECT_TRUE(status_is(host_find_class("collection", "associativearrayx", &b), st::class_not_found));
  host_classes_reset();
}

TEST_F(AssociativeArrayTest, EachKeyKindFindsItsOwnValue) {
  // Both bytes hold 0, so only their addresses can tell the two keys apart.
  static const char h1 = 0, h2 = 0;
  ASSERT_EQ(add(handle(&h1), item_i32(kValueId, 1)), 0);
  ASSERT_EQ(add(handle(&h2), item_i32(attr::positional, 2)), 0);
  ASSERT_EQ(add(item_text(attr::positional, "name"), item_i32(attr::positional, 3)), 0);
  // The array holds itself as a value, which must come back as the same pointer.
  ASSERT_EQ(add(item_i64(attr::positional, 42), item_obj(attr::positional, array_)), 0);

  AttributeItem out{};
  ASSERT_EQ(get(handle(&h1), &out), 0);
  EXPECT_EQ(out.id, kValueId);
  EXPECT_EQ(out.type, ty::i32);
  EXPECT_EQ(out.v.i32, 1);
  ASSERT_EQ(get(handle(&h2), &out), 0);
  EXPECT_EQ(out.v.i32, 2);
  std::string same_bytes = "name";  // another buffer with the same bytes
  ASSERT_EQ(get(item_text(attr::positional, same_bytes), &out), 0);
  EXPECT_EQ(out.v.i32, 3);
  ASSERT_EQ(get(item_i64(attr::positional, 42), &out), 0);
  EXPECT_EQ(out.type, ty::object);
  EXPECT_EQ(out.v.obj, array_);
  ASSERT_EQ(get(item_i32(attr::positional, 42), &out), 0);  // integer widths share one key space
  EXPECT_EQ(out.v.obj, array_);

  // Near misses: other case, one byte short, one byte longer through a trailing NUL, the next
  // integer, and an address never added.
  const AttributeItem absent_keys[] = {item_text(attr::positional, "Name"), item_text(attr::positional, "nam"),
                                       item_text(attr::positional, std::string_view("name\0", 5)), item_i64(attr::positional, 43), handle(&out)};
  for (const AttributeItem& absent : absent_keys) {
    // A marker value: after a failed get it must still read 99.
    out = item_i32(attr::positional, 99);
    EXPECT_TRUE(status_is(get(absent, &out), st::assoc_absent));
    EXPECT_EQ(out.v.i32, 99);
  }
}

TEST_F(AssociativeArrayTest, KeepsItsOwnCopyOfTextKeysAndTextValues) {
  std::string key = "options", value = "landscape";
  ASSERT_EQ(add(item_text(attr::positional, key), item_text(7, value)), 0);
  // Overwrites both caller buffers with text of the same length (7 and 9 bytes), so an array that
  // had kept pointers instead of copies would now show the new text.
  key.assign("xxxxxxx");
  value.assign("portrait!");
  AttributeItem out{};
  ASSERT_EQ(get(item_text(attr::positional, "options"), &out), 0);
  EXPECT_EQ(out.id, 7);
  EXPECT_EQ(out.type, ty::text);
  EXPECT_EQ(out.text_view(), "landscape");
  EXPECT_TRUE(status_is(get(item_text(attr::positional, key), &out), st::assoc_absent));
}

TEST_F(AssociativeArrayTest, ALaterAddReplacesAndRemoveForgets) {
  ASSERT_EQ(add(item_text(attr::positional, "k"), item_text(attr::positional, "first value, long enough to leave the inline buffer")), 0);
  // The second add changes the value's type as well as its content, from text to a 64-bit integer.
  ASSERT_EQ(add(item_text(attr::positional, "k"), item_i64(attr::positional, 5)), 0);
  AttributeItem out{};
  ASSERT_EQ(get(item_text(attr::positional, "k"), &out), 0);
  EXPECT_EQ(out.type, ty::i64);
  EXPECT_EQ(out.v.i64, 5);
  EXPECT_EQ(remove(item_text(attr::positional, "k")), 0);
  EXPECT_TRUE(status_is(get(item_text(attr::positional, "k"), &out), st::assoc_absent));
  EXPECT_TRUE(status_is(remove(item_text(attr::positional, "k")), st::assoc_absent));
}

TEST_F(AssociativeArrayTest, NestedListsAreStoredAsGiven) {
  AttributeItem target = item_i32(kTargetId, 10);
  ASSERT_EQ(add(item_i64(attr::positional, 1), item_list(attr::positional, &target, 1)), 0);
  AttributeItem out{};
  ASSERT_EQ(get(item_i64(attr::positional, 1), &out), 0);
  EXPECT_EQ(out.type, ty::list);
  // Unlike text, the list's items are not copied: the same address comes back, so they must
  // outlive the entry.
  EXPECT_EQ(out.p.items, &target);
  EXPECT_EQ(out.v.counted.len, 1);
}

TEST_F(AssociativeArrayTest, BadCallsAreRefused) {
  AttributeItem one = item_double(attr::positional, 1.0);  // not a key type
  EXPECT_TRUE(status_is(add(one, item_i32(attr::positional, 1)), st::bad_item));
  AttributeItem broken = item_of(attr::positional, ty::text);
  broken.v.counted.len = 4;  // a length without bytes
  EXPECT_TRUE(status_is(add(broken, item_i32(attr::positional, 1)), st::bad_item));
  // The key is valid here and only the value is bad; the get at the end of the test proves that
  // key 1 was not stored.
  EXPECT_TRUE(status_is(add(item_i64(attr::positional, 1), broken), st::bad_item));
  AttributeItem key = item_i64(attr::positional, 1);
  // A single item leaves add without a value, and get below without a slot for its result.
  EXPECT_TRUE(status_is(send(array_, sel::add, key), st::bad_item));
  EXPECT_TRUE(status_is(send(array_, sel::get, key), st::bad_item));
  AttributeItem out{};
  EXPECT_TRUE(status_is(get(item_i64(attr::positional, 1), &out), st::assoc_absent));
}

TEST_F(AssociativeArrayTest, DeleteGivesEveryByteBackToThePool) {
  // The pool pointer is read before the delete, because afterwards the object can no longer be
  // asked for it.
  Pool* pool = array_->pool;
  ASSERT_EQ(host_delete(array_), 0);
  // Measured with no array alive, so the later comparison covers the object itself as well as its
  // entries.
  int64_t baseline = pool->live_bytes;
  ASSERT_EQ(host_new_inst("collection", "associativearray", &array_, nullptr), 0);
  // Each pass adds one text key and one integer key, 4000 entries in all, with text too long for a
  // small inline buffer.
  for (int i = 0; i < 2000; ++i) {
    std::string k = "key number " + std::to_string(i) + " with some length";
    ASSERT_EQ(add(item_text(attr::positional, k), item_text(attr::positional, k + " as a value")), 0);
    ASSERT_EQ(add(item_i64(attr::positional, i), item_i32(attr::positional, i)), 0);
  }
  AttributeItem out{};
  ASSERT_EQ(get(item_text(attr::positional, "key number 1234 with some length"), &out), 0);
  EXPECT_EQ(out.text_view(), "key number 1234 with some length as a value");
  EXPECT_GT(pool->live_bytes, baseline);
  ASSERT_EQ(host_delete(array_), 0);
  EXPECT_EQ(pool->live_bytes, baseline);
  // Arrays left undeleted go with their pool when the session ends.
  ASSERT_EQ(host_new_inst("collection", "associativearray", &array_, nullptr), 0);
  // This array is deliberately not deleted; TearDown ends the session with the entry still in it.
  ASSERT_EQ(add(item_text(attr::positional, std::string(100, 'k')), item_text(attr::positional, std::string(100, 'v'))), 0);
}
}  // namespace
