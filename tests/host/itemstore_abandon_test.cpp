// Closing a writing handle with mode 2 rolls back the store's whole open write
// transaction: what was written below it, and by nested handles, is not kept.
#include "host/stores/itemstore.h"
#include "itemstore_fixture.h"

namespace {

using ItemStoreAbandon = ItemStoreTest;

TEST_F(ItemStoreAbandon, AnAbandonedTransactionLeavesTheStoreAsItWas) {
  IsHandle s = open_store("QUVUSER.ABANDON", is_access::update);
  ASSERT_EQ(write_member(s, "kept", "before"), 0);
  IsHandle top = open(s, "", is_kind::directory, is_access::update);
  ASSERT_EQ(xysdel(top, "kept", 4, 0), 0);
  IsHandle d = open(top, "d", is_kind::directory, is_access::update);
  ASSERT_EQ(write_member(d, "m", "new"), 0);
  EXPECT_EQ(xysclos(top, is_close::abandon), 0);
  EXPECT_EQ(list(s), std::vector<std::string>{"kept#1"});
  EXPECT_EQ(read_member(s, "kept"), "before");
  // The store is writable again at once.
  ASSERT_EQ(write_member(s, "after", "x"), 0);
  EXPECT_EQ(read_member(s, "after"), "x");
  // A handle that holds no transaction cannot be abandoned.
  IsHandle r = open(s, "kept", is_kind::member, is_access::read);
  EXPECT_EQ(xysclos(r, is_close::abandon), is_st::bad_request);
  EXPECT_EQ(xysclos(s, 0), 0);
}

}  // namespace
