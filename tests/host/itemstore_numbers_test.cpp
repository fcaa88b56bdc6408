// Copy numbers are never given twice: documents keep them as keys, so a
// number that came back after its copy was deleted would make an old key
// name a new item. A directory or store made afresh starts its numbers again.
#include <sqlite3.h>

#include <string>

#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "itemstore_fixture.h"
#include "itemstore_older.h"

namespace {

class ItemStoreNumbers : public ItemStoreTest {
 protected:
  // A new copy of name under dir; its number, or -1 when it could not be made.
  static int32_t new_copy(IsHandle dir, std::string_view name, int32_t kind = is_kind::member) {
    int32_t number = -1;
    Status s = 0;
    IsHandle h = open(dir, name, kind, is_access::write_new, &s, &number);
    if (failed(s)) return -1;
    EXPECT_EQ(xysclos(h, 0), 0);
    return number;
  }
  static std::string file_of(const char* member) {
    return libname::member_file(host_library_path("QUVUSER"), member, libname::type_extension("ITEMSTOR"));
  }
  // Turns a store of this version back into one of the version before copy
  // numbers were kept, as earlier builds left it.
  static void make_older(const char* member) {
    itemstore_older::rebuild(file_of(member), {"copies", "streams", "chunks"}, 3);
  }
  static int user_version(const char* member) {
    sqlite_db::Db raw;
    int version = 0;
    EXPECT_EQ(sqlite_db::open(file_of(member), SQLITE_OPEN_READONLY, &raw), SQLITE_OK);
    EXPECT_TRUE(sqlite_db::user_version(raw.get(), &version));
    return version;
  }
};

TEST_F(ItemStoreNumbers, ADeletedHighestCopyDoesNotGiveItsNumberAgain) {
  IsHandle s = open_store("QUVUSER.NUMS", is_access::update);
  IsHandle pool = open(s, "_objs_", is_kind::directory, is_access::update);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(new_copy(pool, "_obj_", is_kind::directory), i);
  ASSERT_EQ(xysdel(pool, "_obj_", 5, 3), 0);
  EXPECT_EQ(new_copy(pool, "_obj_", is_kind::directory), 4);
  ASSERT_EQ(xysdel(pool, "_obj_", 5, 4), 0);
  ASSERT_EQ(xysdel(pool, "_obj_", 5, 2), 0);
  // Names are told apart without case, and so are their numbers.
  EXPECT_EQ(new_copy(pool, "_OBJ_", is_kind::directory), 5);
  // A copy placed by xyscopy is a new copy too.
  int32_t copied = 0;
  ASSERT_EQ(xyscopy(pool, "_obj_", 5, 1, pool, "_obj_", 5, &copied), 0);
  EXPECT_EQ(copied, 6);
  EXPECT_EQ(xysclos(s, 0), 0);
  // Kept across opens.
  s = open_store("QUVUSER.NUMS", is_access::update);
  ASSERT_EQ(xysdel(s, "_objs_\\_obj_", 12, 6), 0);
  EXPECT_EQ(new_copy(s, "_objs_\\_obj_", is_kind::directory), 7);
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreNumbers, ADirectoryOrStoreMadeAfreshStartsItsNumbersAgain) {
  IsHandle s = open_store("QUVUSER.NUMS", is_access::update);
  IsHandle d = open(s, "d", is_kind::directory, is_access::update);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(new_copy(d, "m"), i);
  ASSERT_EQ(xysclos(d, 0), 0);
  // Deleted and made again (the new row may take the old one's id).
  ASSERT_EQ(xysdel(s, "d", 1, 0), 0);
  d = open(s, "e", is_kind::directory, is_access::update);
  EXPECT_EQ(new_copy(d, "m"), 1);
  ASSERT_EQ(xysclos(d, 0), 0);
  for (int32_t i = 1; i <= 2; ++i) EXPECT_EQ(new_copy(s, "top"), i);
  ASSERT_EQ(xysdel(s, "top", 3, 2), 0);
  EXPECT_EQ(xysclos(s, 0), 0);
  // The whole store replaced.
  s = open_store("QUVUSER.NUMS", is_access::write_new);
  EXPECT_EQ(new_copy(s, "top"), 1);
  EXPECT_EQ(xysclos(s, 0), 0);
}

// A store written before copy numbers were kept is brought up to date when it
// is opened: new copies go above those it holds; replaced, it starts from 1
// like a store made new (a counter kept from before would number the first
// copy of a replaced store above 1).
TEST_F(ItemStoreNumbers, AnOlderStoreIsUpgradedAndWhenReplacedNumbersFromOne) {
  for (int32_t access : {is_access::update, is_access::write_new}) {
    SCOPED_TRACE(access);
    IsHandle s = open_store("QUVUSER.OLDER", is_access::write_new);
    IsHandle d = open(s, "__stream__", is_kind::directory, is_access::update);
    for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(new_copy(d, "s"), i);
    ASSERT_EQ(xysdel(d, "s", 1, 5), 0);
    ASSERT_EQ(xysclos(s, 0), 0);
    make_older("OLDER");
    ASSERT_FALSE(HasFatalFailure());
    s = open_store("QUVUSER.OLDER", access);
    EXPECT_EQ(user_version("OLDER"), 6);
    if (access == is_access::update) {
      EXPECT_EQ(new_copy(s, "__stream__\\s"), 5);  // above the copies it holds
      ASSERT_EQ(xysclos(s, 0), 0);
      s = open_store("QUVUSER.OLDER", is_access::write_new);
    }
    EXPECT_EQ(new_copy(s, "__stream__", is_kind::directory), 1);
    EXPECT_EQ(new_copy(s, "__stream__#1\\s"), 1);
    EXPECT_EQ(list(s, "__stream__#1"), std::vector<std::string>{"s#1"});
    ASSERT_EQ(xysclos(s, 0), 0);
  }
}

// Read only, an older store cannot be brought up to date: refused, and left as it was.
TEST_F(ItemStoreNumbers, AnOlderStoreOpenedReadOnlyIsRefusedAndLeftAsItWas) {
  IsHandle s = open_store("QUVUSER.RO", is_access::write_new);
  EXPECT_EQ(new_copy(s, "m"), 1);
  ASSERT_EQ(xysclos(s, 0), 0);
  make_older("RO");
  ASSERT_FALSE(HasFatalFailure());
  std::unique_ptr<StoreDb> db;
  EXPECT_EQ(StoreDb::open(file_of("RO"), false, false, &db), is_st::io_failed);
  EXPECT_EQ(user_version("RO"), 3);
  ASSERT_EQ(StoreDb::open(file_of("RO"), false, true, &db), 0);
  EXPECT_EQ(user_version("RO"), 6);
}

}  // namespace
