// The item-store stream: memory first, then "*c" records in numbered members,
// save points, prune, reset, reading back and copying.
#include <filesystem>
#include <set>
#include <string>

#include "destinations/generic/text/streams.h"
#include "host/stores/itemstore.h"
#include "host/stores/libraries.h"
#include "text_fixture.h"

namespace itemstore_stream_test {
using textout_test::TextSession;

class ItemStoreStream : public TextSession {
 protected:
  void SetUp() override {
    TextSession::SetUp();
    ASSERT_EQ(xysopen(0, &store_, "WORK.STRTEST", 12, nullptr, is_kind::store, is_access::write_new, nullptr), 0);
  }
  void TearDown() override {
    xysclos(store_, 0);
    TextSession::TearDown();
  }
  Object* stream(bool own_store = true, int64_t member_most = 0) {
    std::vector<AttributeItem> items{item_text(attr::name, "s")};
    if (own_store) items.push_back(item_i64(attr::item_store_handle, static_cast<int64_t>(store_)));
    if (member_most > 0) items.push_back(item_i64(attr::spill_member_most, member_most));
    return new_object("yol", "stream_itemstore", items);
  }
  // The record counts of numbered member n of the stream's member "s".
  std::vector<int32_t> records(int32_t n) {
    std::vector<int32_t> counts;
    IsHandle h = 0;
    std::string path = "__stream_Itemstore__#1\\s";
    int32_t number = n;
    IsHandle dir = 0;
    if (xysopen(store_, &dir, path.data(), int32_t(path.size()), nullptr, is_kind::directory, is_access::read, nullptr))
      return counts;
    if (xysopen(dir, &h, "s", 1, &number, is_kind::member, is_access::read, nullptr) == 0) {
      for (int32_t c = 0; xysread(h, "i", &c) == 0;) {
        counts.push_back(c);
        std::string skip(size_t(c), '\0');
        xysread(h, "*c", c, skip.data());
      }
    }
    xysclos(dir, 0);
    return counts;
  }
  static std::string read_flag(Object* s, int64_t n, Status* status, bool saved_only) {
    std::string out(size_t(n), '\0');
    AttributeItem r[] = {item_ptr(attr::bytes, out.data()), item_i64(attr::stream_length, n), item_i64(0, 0),
                         item_i32(attr::saved_only, saved_only ? 1 : 0)};
    *status = wobmth(s, nullptr, sel::read, 4, r);
    out.resize(size_t(r[2].v.i64));
    return out;
  }
  static double size_of(Object* s) {
    AttributeItem size = item_of(attr::stream_size, ty::dbl);
    wobmth(s, nullptr, sel::get_attrs, 1, &size);
    return size.v.d;
  }
  static std::string text(size_t n, size_t from = 0) {
    std::string t(n, '\0');
    for (size_t i = 0; i < n; ++i) t[i] = char('a' + (i + from) % 26);
    return t;
  }
  IsHandle store_ = 0;
};

TEST_F(ItemStoreStream, SpillsEvery32000BytesAndReadsBackInOrder) {
  Object* s = stream();
  const std::string all = text(70000);
  ASSERT_EQ(write(s, all), 0);
  wobmth(s, nullptr, sel::close, 0, nullptr);  // ends the item: its records are committed
  EXPECT_EQ(records(1), (std::vector<int32_t>{32000, 32000}));
  Status st = 0;
  EXPECT_EQ(read(s, 70000, &st), all);
  EXPECT_EQ(st, is_st::end);
  EXPECT_EQ(read(s, 5, &st), "abcde");  // after the end a read starts again
  EXPECT_EQ(host_delete(s), 0);
}

// A stream longer than a member may hold goes on in the next numbered member:
// with room for two records a member, 200,000 bytes fill members 1 to 3, read
// back whole, and a save point and prune remove every member they saved.
TEST_F(ItemStoreStream, AMemberAtItsMostEndsAndTheNextOneTakesTheRest) {
  Object* s = stream(true, 70000);
  const std::string all = text(200000);
  ASSERT_EQ(write(s, all), 0);
  wobmth(s, nullptr, sel::close, 0, nullptr);
  const std::vector<int32_t> two{32000, 32000};
  EXPECT_EQ(records(1), two);
  EXPECT_EQ(records(2), two);
  EXPECT_EQ(records(3), two);
  EXPECT_TRUE(records(4).empty());  // the last 8,000 bytes are still in memory
  Status st = 0;
  EXPECT_EQ(read(s, 300000, &st), all);
  EXPECT_EQ(st, is_st::end);

  ASSERT_EQ(send(s, sel::save_point), 0);
  EXPECT_EQ(records(4), (std::vector<int32_t>{8000}));  // no room left in member 3
  ASSERT_EQ(write(s, "after"), 0);
  ASSERT_EQ(send(s, sel::prune), 0);
  for (int32_t n = 1; n <= 4; ++n) EXPECT_TRUE(records(n).empty()) << n;
  EXPECT_EQ(size_of(s), 5.0);
  EXPECT_EQ(read(s, 100, &st), "after");
  EXPECT_EQ(host_delete(s), 0);
}

// A reset forgets what was spilled: after a second spill only the bytes
// written since the reset read back, none from before it.
TEST_F(ItemStoreStream, AResetForgetsSpilledBytesForGood) {
  Object* s = stream();
  ASSERT_EQ(write(s, text(100000)), 0);
  ASSERT_EQ(wobmth(s, nullptr, sel::reset, 0, nullptr), 0);
  const std::string after = text(40000, 7);
  ASSERT_EQ(write(s, after), 0);
  wobmth(s, nullptr, sel::close, 0, nullptr);
  Status st = 0;
  EXPECT_EQ(read(s, 200000, &st), after);
  EXPECT_EQ(st, is_st::end);
  EXPECT_EQ(host_delete(s), 0);
}

TEST_F(ItemStoreStream, SmallStreamStaysInMemoryAndRewinds) {
  Object* s = stream(false);  // no store given: nothing is made until a spill
  ASSERT_EQ(write(s, text(100)), 0);
  Status st = 0;
  EXPECT_EQ(read(s, 200, &st), text(100));
  EXPECT_EQ(st, is_st::end);
  EXPECT_EQ(read(s, 3, &st), "abc");
  ASSERT_EQ(wobmth(s, nullptr, sel::reset, 0, nullptr), 0);
  EXPECT_EQ(size_of(s), 0.0);
  EXPECT_EQ(read(s, 3, &st), "");
  EXPECT_EQ(host_delete(s), 0);
}

TEST_F(ItemStoreStream, SavePointPruneAndKeep) {
  // keep: prune removes nothing
  Object* kept = stream();
  ASSERT_EQ(write(kept, text(40000)), 0);
  ASSERT_EQ(send(kept, sel::save_point, item_i32(attr::keep_target, 1)), 0);
  ASSERT_EQ(send(kept, sel::prune), 0);
  EXPECT_EQ(size_of(kept), 40000.0);
  Status st = 0;
  EXPECT_EQ(read(kept, 50000, &st), text(40000));
  host_delete(kept);

  Object* s = stream();
  ASSERT_EQ(write(s, text(40000)), 0);
  ASSERT_EQ(send(s, sel::save_point), 0);
  ASSERT_EQ(write(s, "0123456789"), 0);
  EXPECT_EQ(read_flag(s, 50000, &st, true), text(40000));  // only what the save point saved
  EXPECT_EQ(st, is_st::end);
  ASSERT_EQ(send(s, sel::prune), 0);
  EXPECT_EQ(size_of(s), 10.0);
  EXPECT_EQ(read(s, 100, &st), "0123456789");
  host_delete(s);
}

TEST_F(ItemStoreStream, CopyWritesLinesAndReturnsTheFirstFailingWrite) {
  Object* s = stream();
  std::string lines;
  for (int i = 0; i < 3000; ++i) lines += "line " + std::to_string(i) + "\n";
  ASSERT_EQ(write(s, lines), 0);
  Object* target = new_memory_stream();
  AttributeItem t = item_obj(0, target);
  ASSERT_EQ(wobmth(s, nullptr, sel::copy_into, 1, &t), 0);
  EXPECT_EQ(contents(target), lines);
  host_delete(target);
  // A target that refuses every write: the refusal is the copy's answer.
  Object* closed = new_object("yol", "stream_flatfile", {item_text(attr::name, "never-opened")});
  AttributeItem c = item_obj(0, closed);
  EXPECT_EQ(wobmth(s, nullptr, sel::copy_into, 1, &c), tst::refused);
  host_delete(closed);
  host_delete(s);
}

TEST_F(ItemStoreStream, ARecordRunningPastItsItemIsRefusedAndTheStoreStaysUsable) {
  Object* s = stream();
  ASSERT_EQ(write(s, text(40000)), 0);
  ASSERT_EQ(send(s, sel::save_point), 0);
  {  // member 1 rewritten with a count larger than its bytes
    IsHandle dir = 0, h = 0;
    std::string path = "__stream_Itemstore__#1\\s";
    ASSERT_EQ(xysopen(store_, &dir, path.data(), int32_t(path.size()), nullptr, is_kind::directory,
                      is_access::update, nullptr), 0);
    int32_t one = 1;
    ASSERT_EQ(xysopen(dir, &h, "s", 1, &one, is_kind::member, is_access::write_new, nullptr), 0);
    ASSERT_EQ(xyswrit(h, "i 4c", 100, "abcd"), 0);
    ASSERT_EQ(xysclos(dir, 0), 0);
  }
  Status st = 0;
  read(s, 50000, &st);
  EXPECT_EQ(st, st::stream_unreadable);
  ASSERT_EQ(wobmth(s, nullptr, sel::reset, 0, nullptr), 0);
  ASSERT_EQ(write(s, "fresh"), 0);
  EXPECT_EQ(read(s, 10, &st), "fresh");
  host_delete(s);
}

// The item-store files of the WORK library (not their journals).
std::set<std::string> work_files() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(host_library_path("WORK")))
    if (entry.path().extension() == ".yis") names.insert(entry.path().filename().string());
  return names;
}

// Streams made without a store spill into one temporary work store: it is made
// by the first spill, holds both streams' members apart, stays while either
// stream lives and goes with the last one.
TEST_F(ItemStoreStream, StreamsWithoutAStoreShareOneWorkStore) {
  const std::set<std::string> before = work_files();
  Object* first = stream(false);
  Object* second = stream(false);  // the same member name as the first
  const std::string one = text(40000), two = text(50000, 7);
  ASSERT_EQ(write(first, one), 0);
  const std::set<std::string> with_one = work_files();
  ASSERT_EQ(with_one.size(), before.size() + 1) << ::testing::PrintToString(with_one);
  ASSERT_EQ(write(second, two), 0);
  EXPECT_EQ(work_files(), with_one);  // no second store
  Status st = 0;
  EXPECT_EQ(read(first, 40000, &st), one);
  EXPECT_EQ(read(second, 50000, &st), two);
  EXPECT_EQ(host_delete(first), 0);
  EXPECT_EQ(work_files(), with_one);
  EXPECT_EQ(read(second, 50000, &st), two);
  EXPECT_EQ(host_delete(second), 0);
  EXPECT_EQ(work_files(), before);
  // A later stream makes a new store and reads back what it wrote.
  Object* third = stream(false);
  ASSERT_EQ(write(third, one), 0);
  EXPECT_EQ(work_files().size(), before.size() + 1);
  EXPECT_EQ(read(third, 40000, &st), one);
  EXPECT_EQ(host_delete(third), 0);
  EXPECT_EQ(work_files(), before);
}

}  // namespace itemstore_stream_test
