// Deleting, moving and copying items of item stores.
#include <gtest/gtest.h>

#include "host/stores/itemstore.h"
#include "tests/host/itemstore_fixture.h"

namespace {
using Names = std::vector<std::string>;

// A store with a folder "a" holding the template directory "t" (two members)
// and a member "top" at the root.
class ItemTreeTest : public ItemStoreTest {
 protected:
  void SetUp() override {
    ItemStoreTest::SetUp();
    s_ = open_store("QUVUSER.S", is_access::update);
    IsHandle a = open(s_, "a", is_kind::directory, is_access::update);
    IsHandle t = open(a, "t", is_kind::directory, is_access::update);
    ASSERT_EQ(write_member(t, "_type_", "type"), 0);
    ASSERT_EQ(write_member(t, "_def_", "def"), 0);
    ASSERT_EQ(xysclos(a, 1), 0);
    ASSERT_EQ(write_member(s_, "top", "top"), 0);
  }
  void TearDown() override {
    EXPECT_EQ(xysclos(s_, 0), 0);
    ItemStoreTest::TearDown();
  }
  IsHandle s_ = 0;
};

TEST_F(ItemTreeTest, DeleteRemovesAnItemWithEverythingBelowIt) {
  EXPECT_EQ(xysdel(s_, "A\\T", 3, 0), 0);
  EXPECT_TRUE(list(s_, "a").empty());
  EXPECT_EQ(xysdel(s_, "a\\t", 3, 0), is_st::not_found);
  EXPECT_EQ(xysdel(s_, "", 0, 0), is_st::bad_request);  // not the root
  EXPECT_EQ(xysdel(s_, "a", 1, 0), 0);
  EXPECT_EQ(list(s_), Names{"top#1"});
}

TEST_F(ItemTreeTest, MoveRenamesWithinAStoreAndTakesNewCopyNumbers) {
  int32_t number = 0;
  ASSERT_EQ(xysmove(s_, "a\\t", 3, 0, s_, "a\\renamed", 9, &number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(list(s_, "a"), Names{"renamed#1"});
  EXPECT_EQ(read_member(s_, "a\\renamed\\_def_"), "def");
  // Moving onto a name that exists makes a new copy, unless a copy is named.
  ASSERT_EQ(write_member(s_, "other", "o"), 0);
  number = -1;
  ASSERT_EQ(xysmove(s_, "top", 3, 0, s_, "other", 5, &number), 0);
  EXPECT_EQ(number, 2);
  number = 1;
  ASSERT_EQ(xysmove(s_, "other#2", 7, 0, s_, "other", 5, &number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(read_member(s_, "other"), "top");
  EXPECT_EQ(list(s_), (Names{"a#1", "other#1"}));
}

TEST_F(ItemTreeTest, NothingMovesIntoItself) {
  IsHandle a = open(s_, "a", is_kind::directory, is_access::update);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, a, "t\\a", 3, nullptr), is_st::bad_request);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, a, "a", 1, nullptr), is_st::bad_request);
  int32_t one = 1;  // replacing the item's own folder would delete it
  EXPECT_EQ(xysmove(s_, "a\\t", 3, 0, s_, "a", 1, &one), is_st::bad_request);
  EXPECT_EQ(xysclos(a, 0), 0);
  EXPECT_EQ(read_member(s_, "a\\t\\_type_"), "type");
}

TEST_F(ItemTreeTest, CopyDuplicatesASubtreeWithinAndAcrossStores) {
  int32_t number = 0;
  ASSERT_EQ(xyscopy(s_, "a\\t", 3, 0, s_, "t2", 2, &number), 0);
  EXPECT_EQ(number, 1);
  EXPECT_EQ(read_member(s_, "t2\\_def_"), "def");
  EXPECT_EQ(read_member(s_, "a\\t\\_def_"), "def");

  IsHandle other = open_store("WORK.OTHER", is_access::update);
  ASSERT_EQ(xyscopy(s_, "a", 1, 0, other, "copied", 6, nullptr), 0);
  EXPECT_EQ(list(other, "copied\\t"), (Names{"_type_#1", "_def_#1"}));
  EXPECT_EQ(xysclos(other, 0), 0);
}

TEST_F(ItemTreeTest, AStoreIsCopiedWholeIntoAnotherStore) {
  OpenRecord r{};
  const uint8_t marker[] = {0xF0, 0x0D, 0x00, 0x02};
  r.info = marker;
  r.info_length = 4;
  ASSERT_EQ(xysattu(s_, nullptr, -1, 0, is_attr::info, &r), 0);
  IsHandle target = open_store("QUVUSER.NEW", is_access::write_new);
  ASSERT_EQ(write_member(target, "stale", "x"), 0);
  ASSERT_EQ(xyscopy(s_, nullptr, -1, 0, target, nullptr, -1, nullptr), 0);
  EXPECT_EQ(list(target), (Names{"a#1", "top#1"}));
  EXPECT_EQ(read_member(target, "a\\t\\_type_"), "type");
  StoreInfo info{};
  ASSERT_EQ(xysinfo(target, &info, nullptr, -1, 0, 8), 0);
  ASSERT_EQ(info.info_length, 4);
  EXPECT_EQ(info.info[0], 0xF0);
  EXPECT_EQ(xysclos(target, 0), 0);
}

TEST_F(ItemTreeTest, AFailedCopyOrMoveNeverLosesTheSource) {
  // A target that cannot be written: the source stays as it was.
  ASSERT_EQ(host_library_assign("RO", (root_ / "user").string(), true), 0);
  IsHandle ro = open_store("RO.S", is_access::read);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, ro, "a2", 2, nullptr), is_st::access);
  EXPECT_EQ(xyscopy(s_, "a", 1, 0, ro, "a2", 2, nullptr), is_st::access);
  EXPECT_EQ(xysclos(ro, 0), 0);
  IsHandle other = open_store("WORK.OTHER", is_access::update);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, other, "bad\\\\name", 9, nullptr), is_st::bad_name);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, other, "missing\\a", 9, nullptr), is_st::not_found);
  EXPECT_EQ(xyscopy(s_, "nothing", 7, 0, other, "x", 1, nullptr), is_st::not_found);
  EXPECT_EQ(read_member(s_, "a\\t\\_def_"), "def");
  // While the target holds an open write transaction its copy is not yet
  // committed, so the source must stay: refused.
  IsHandle pending = open(other, "pending", is_kind::directory, is_access::update);
  EXPECT_EQ(xysmove(s_, "a", 1, 0, other, "a", 1, nullptr), is_st::in_use);
  EXPECT_EQ(xysclos(pending, 0), 0);
  // A move to another store that succeeds takes the source away.
  ASSERT_EQ(xysmove(s_, "a", 1, 0, other, "a", 1, nullptr), 0);
  EXPECT_EQ(read_member(other, "a\\t\\_def_"), "def");
  EXPECT_EQ(list(s_), Names{"top#1"});
  EXPECT_EQ(xysclos(other, 0), 0);
}
}  // namespace
