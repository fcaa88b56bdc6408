// A writer killed in the middle of its transaction leaves the previous version
// of what it was replacing readable.
#include <gtest/gtest.h>

#include <functional>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "tests/host/itemstore_fixture.h"
#include "tests/support/crash_child.h"

namespace {
namespace fs = std::filesystem;
using testing_support::kill_while_writing;

constexpr int kMembers = 64;
// With more data than the cache holds, SQLite must write changed pages into the store before the
// transaction ends, so the old ones can come back only through the journal.
constexpr size_t kMemberSize = 64 * 1024;  // 4 MiB in all: more than SQLite's page cache holds

std::string member_name(int i) { return "m" + std::to_string(i); }

class ItemStoreCrashTest : public ItemStoreTest {
 protected:
  // The file behind QUVUSER.CRASH, needed only to look for its journal.
  std::string store_file() const { return (root_ / "user" / "crash.yis").string(); }
};

TEST_F(ItemStoreCrashTest, AReplacedDirectoryComesBackWhole) {
  IsHandle s = open_store("QUVUSER.CRASH", is_access::update);
  IsHandle t = open(s, "T", is_kind::directory, is_access::write_new);
  for (int i = 0; i < kMembers; ++i) ASSERT_EQ(write_member(t, member_name(i), std::string(kMemberSize, 'o')), 0);
  ASSERT_EQ(xysclos(s, 0), 0);

  // False tells the caller that the writer could not do its part. On true, h and dir are still
  // open on purpose, so the writer is killed with its transaction unfinished.
  kill_while_writing([] {
    IsHandle h = 0, dir = 0;
    if (xysopen(0, &h, "QUVUSER.CRASH", 13, nullptr, is_kind::store, is_access::update, nullptr) != 0) return false;
    // Replacing the directory empties it at once, inside the transaction.
    if (xysopen(h, &dir, "T", 1, nullptr, is_kind::directory, is_access::write_new, nullptr) != 0) return false;
    // Old members are all 'o' and new ones all 'n', so a single page left over from the killed
    // writer would show in the comparison below.
    std::string bytes(kMemberSize, 'n');
    for (int i = 0; i < kMembers; ++i) {
      IsHandle m = 0;
      std::string name = member_name(i);
      if (xysopen(dir, &m, name.data(), size32(name.size()), nullptr, is_kind::member,
                  is_access::write_new, nullptr) != 0 ||
          itemstore_append(m, bytes.data(), bytes.size()) != 0 || xysclos(m, 0) != 0)
        return false;
    }
    return true;
  });
  // SQLite keeps this file beside the store while a rollback transaction is open. Without this
  // check a writer that had died too early would let the test pass and prove nothing.
  EXPECT_TRUE(fs::exists(store_file() + "-journal")) << "the writer should have died inside its transaction";

  s = open_store("QUVUSER.CRASH", is_access::read);
  IsHandle dir = open(s, "T", is_kind::directory, is_access::read);
  EXPECT_EQ(list(dir).size(), static_cast<size_t>(kMembers));
  // The count alone would not do: the replacement uses the same 64 names, so only the bytes tell
  // old from new.
  for (int i = 0; i < kMembers; ++i) EXPECT_EQ(read_member(dir, member_name(i)), std::string(kMemberSize, 'o'));
  EXPECT_EQ(xysclos(s, 0), 0);
}

TEST_F(ItemStoreCrashTest, AMemberBeingRewrittenKeepsItsOldBytes) {
  IsHandle s = open_store("QUVUSER.CRASH", is_access::update);
  ASSERT_EQ(write_member(s, "_def_", "previous version"), 0);
  ASSERT_EQ(xysclos(s, 0), 0);

  kill_while_writing([] {
    IsHandle h = 0, m = 0;
    if (xysopen(0, &h, "QUVUSER.CRASH", 13, nullptr, is_kind::store, is_access::update, nullptr) != 0 ||
        xysopen(h, &m, "_def_", 5, nullptr, is_kind::member, is_access::write_new, nullptr) != 0)
      return false;
    // The member is left open after the write, so the new bytes are still part of an unfinished
    // transaction.
    return xyswrit(m, "*c", 11, "new version") == 0;
  });

  // Opened for update this time, because the test goes on to write.
  s = open_store("QUVUSER.CRASH", is_access::update);
  EXPECT_EQ(read_member(s, "_def_"), "previous version");
  // The store is writable again: the killed writer's lock went with it.
  ASSERT_EQ(write_member(s, "_def_", "next version"), 0);
  EXPECT_EQ(read_member(s, "_def_"), "next version");
  EXPECT_EQ(xysclos(s, 0), 0);
}
}  // namespace
