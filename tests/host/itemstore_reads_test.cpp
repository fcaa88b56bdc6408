// Readers that take a store in bulk: a member's bytes copied a block at a
// time, a read hold under which many information calls share one read
// transaction (paths made from their directory's) and let it go at the end,
// and a directory's items read a window at a time.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/itemstore_items.h"
#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "itemstore_fixture.h"

namespace {

// Taken from the store itself, so that the sizes and offsets below stay on either side of a chunk
// boundary whatever the chunk's length is.
constexpr int64_t kChunk = StoreDb::kChunk;

// Each test works through item-store handles, while other_writer goes to the same file through a
// SQLite connection of its own and so meets the locks that those handles hold.
class ItemStoreReads : public ItemStoreTest {
 protected:
  static std::string file_of(const char* member) {
    return libname::member_file(host_library_path("QUVUSER"), member, libname::type_extension("ITEMSTOR"));
  }
  // An update by another connection that does not wait for a lock.
  static int other_writer(const char* member, const std::string& sql) {
    sqlite_db::Db raw;
    if (sqlite_db::open(file_of(member), SQLITE_OPEN_READWRITE, &raw) != SQLITE_OK) return -1;
    // With no waiting, a held lock comes back at once as SQLITE_BUSY. The hold belongs to the same
    // thread as this call, so waiting could not outlast it.
    sqlite3_busy_timeout(raw.get(), 0);
    return sqlite3_exec(raw.get(), sql.c_str(), nullptr, nullptr, nullptr);
  }
  static std::string path_of(IsHandle h, std::string_view name, int32_t number = 0) {
    StoreInfo info{};
    // Failure gives a text that no real path equals, as every path starts with a backslash; a
    // comparison then fails with a readable value.
    if (failed(xysinfo(h, &info, name.data(), int32_t(name.size()), number, is_info::path))) return "<none>";
    return std::string(info.path, size_t(info.path_length));
  }
  static std::string label_of(IsHandle h, std::string_view name) {
    StoreInfo info{};
    if (failed(xysinfo(h, &info, name.data(), int32_t(name.size()), 0, is_info::label))) return "<none>";
    // A null label counts as empty, which keeps an item without a label apart from a failed call.
    return info.label ? std::string(info.label, size_t(info.label_length)) : "";
  }
};

// Blocks of a member within its row and across its chunks, the last one
// short, none past the end; the xysread position does not move.
TEST_F(ItemStoreReads, BlocksOfAMemberAreItsBytes) {
  IsHandle s = open_store("QUVUSER.BLOCKS", is_access::write_new);
  // Two full chunks and a short third of 100 bytes.
  std::string bytes(size_t(2 * kChunk + 100), '\0');
  // i * 13 alone repeats every 256 bytes; the slowly growing i / 257 breaks that, so a block
  // copied from the wrong place does not pass as the right one.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 13 + i / 257);
  ASSERT_EQ(write_member(s, "m", bytes), 0);
  IsHandle m = open(s, "m", is_kind::member, is_access::read);
  struct Case {
    int64_t at;
    size_t room, got;
  };
  const int64_t size = int64_t(bytes.size());
  // In turn: inside the first chunk; three bytes before a boundary and five after it; from byte 5
  // to 2 * kChunk + 5, touching all three chunks; seven bytes left for a room of 100; at the end
  // and beyond it, where zero bytes is a success and not an error; and no room at all.
  const Case kCases[] = {{0, 10, 10},
                         {kChunk - 3, 8, 8},
                         {5, size_t(2 * kChunk), size_t(2 * kChunk)},
                         {size - 7, 100, 7},
                         {size, 10, 0},
                         {size + 50, 10, 0},
                         {3, 0, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.at);
    // One byte more than the room, so that out[got] exists even when the room is filled, and still
    // holds 0xAB if nothing was written past the count.
    std::vector<uint8_t> out(c.room + 1, 0xAB);
    size_t got = 99;
    ASSERT_EQ(itemstore_read_bytes(m, c.at, out.data(), c.room, &got), 0);
    ASSERT_EQ(got, c.got);
    // The offset is cut to the size because substr throws for a start beyond the end, as size + 50
    // would be.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), got), bytes.substr(size_t(std::min(c.at, size)), got));
    EXPECT_EQ(out[got], 0xAB) << "nothing past what it copied";
  }
  // The block reads above ended at several offsets, yet the first xysread still gets byte 0.
  uint8_t first = 0;
  ASSERT_EQ(xysread(m, "c", &first), 0);
  EXPECT_EQ(first, uint8_t(bytes[0]));
  size_t got = 0;
  uint8_t out[4];
  // Refusals: a negative offset, no place for the count, a handle that is not a member's, and a
  // member open for writing.
  EXPECT_EQ(itemstore_read_bytes(m, -1, out, 4, &got), is_st::bad_request);
  EXPECT_EQ(itemstore_read_bytes(m, 0, out, 4, nullptr), is_st::bad_request);
  EXPECT_EQ(itemstore_read_bytes(s, 0, out, 4, &got), is_st::wrong_kind);
  IsHandle w = open(s, "new", is_kind::member, is_access::write_new);
  EXPECT_EQ(itemstore_read_bytes(w, 0, out, 4, &got), is_st::access);
  EXPECT_EQ(xysclos(w, 0), 0);
  EXPECT_EQ(xysclos(m, 0), 0);
  EXPECT_EQ(xysclos(s, 0), 0);
}

// Under a hold, paths are those the store gives without one, also after a
// write of this process moved an item; another process's write waits until
// the hold is let go (or its handle closes), and is seen after it.
TEST_F(ItemStoreReads, AReadHoldSeesOneStateAndLetsItGoAtItsEnd) {
  IsHandle s = open_store("QUVUSER.HOLD", is_access::write_new);
  IsHandle d = open(s, "dir", is_kind::directory, is_access::write_new);
  IsHandle sub = open(d, "sub", is_kind::directory, is_access::write_new);
  EXPECT_EQ(xysclos(sub, 0), 0);
  // Asking with number -1 adds a copy each time, so "m" ends up as copies 1 and 2 side by side.
  for (int i = 0; i < 2; ++i) {
    int32_t number = -1;
    IsHandle m = open(d, "m", is_kind::member, is_access::write_new, nullptr, &number);
    ASSERT_EQ(xyswrit(m, "i", i), 0);
    EXPECT_EQ(xysclos(m, 0), 0);
  }
  EXPECT_EQ(xysclos(d, 0), 0);
  EXPECT_EQ(xysclos(s, 0), 0);

  s = open_store("QUVUSER.HOLD", is_access::update);
  struct Case {
    const char* name;
    int32_t number;
    const char* path;
  };
  // Copy 1 has no suffix in its path and copy 2 ends in "#2". Items of one directory are asked for
  // repeatedly, with another directory's path between them, and the empty name stands for the
  // root.
  const Case kCases[] = {{"dir", 0, "\\dir"},        {"dir\\m", 1, "\\dir\\m"},   {"dir\\m", 2, "\\dir\\m#2"},
                         {"dir\\sub", 0, "\\dir\\sub"}, {"dir\\m", 1, "\\dir\\m"}, {"", 0, "\\"}};
  // Checks every path, with "dir" exchanged for the new name after a move: "\dir\m#2" is expected
  // as "\moved\m#2", where substr(4) drops the backslash and "dir". The root stays "\".
  auto paths = [&](const char* moved) {
    for (const Case& c : kCases) {
      std::string want = c.path;
      if (moved && want.rfind("\\dir", 0) == 0) want = "\\" + std::string(moved) + want.substr(4);
      const std::string name = moved && std::string(c.name).rfind("dir", 0) == 0 ? moved + std::string(c.name).substr(3) : c.name;
      EXPECT_EQ(path_of(s, name, c.number), want) << name;
    }
  };
  ASSERT_EQ(itemstore_hold_reads(s, true), 0);
  ASSERT_EQ(itemstore_hold_reads(s, true), 0);  // holds nest
  paths(nullptr);
  EXPECT_EQ(other_writer("HOLD", "UPDATE items SET label = 'theirs' WHERE name = 'sub'"), SQLITE_BUSY);
  int32_t number = 0;
  // The move is made while both holds are taken. Paths worked out before it are now out of date,
  // so the next check fails if any of them is given again.
  ASSERT_EQ(xysmove(s, "dir", 3, 0, s, "moved", 5, &number), 0);
  paths("moved");
  ASSERT_EQ(itemstore_hold_reads(s, false), 0);
  EXPECT_EQ(other_writer("HOLD", "UPDATE items SET label = 'theirs' WHERE name = 'sub'"), SQLITE_BUSY)
      << "one hold is left";
  ASSERT_EQ(itemstore_hold_reads(s, false), 0);
  EXPECT_EQ(itemstore_hold_reads(s, false), is_st::bad_request) << "no hold is left to let go";
  EXPECT_EQ(other_writer("HOLD", "UPDATE items SET label = 'theirs' WHERE name = 'sub'"), SQLITE_OK);
  EXPECT_EQ(label_of(s, "moved\\sub"), "theirs");

  // A hold still taken when its handle closes goes with it.
  ASSERT_EQ(itemstore_hold_reads(s, true), 0);
  // Reads once under the new hold before the handle is closed.
  EXPECT_EQ(label_of(s, "moved\\sub"), "theirs");
  // A second handle keeps the store open while the first closes, so the hold has to end with its
  // own handle and not with the last one.
  IsHandle other = open_store("QUVUSER.HOLD", is_access::read);
  EXPECT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(other_writer("HOLD", "UPDATE items SET label = 'later' WHERE name = 'sub'"), SQLITE_OK);
  EXPECT_EQ(label_of(other, "moved\\sub"), "later");
  EXPECT_EQ(xysclos(other, 0), 0);
}

// A member's highest copy number is a query of its own: made when asked
// (or for everything), else 0.
TEST_F(ItemStoreReads, AMembersCountIsMadeWhenAsked) {
  IsHandle s = open_store("QUVUSER.COUNTS", is_access::write_new);
  for (int i = 0; i < 3; ++i) {
    int32_t number = -1;
    IsHandle m = open(s, "m", is_kind::member, is_access::write_new, nullptr, &number);
    EXPECT_EQ(xysclos(m, 0), 0);
  }
  // Three copies were made, so the highest number is 3. Requests 0 and 1 fill the count as well;
  // data and label together leave it 0.
  const std::pair<int32_t, int32_t> kCases[] = {{is_info::count, 3}, {0, 3}, {1, 3}, {is_info::data | is_info::label, 0}};
  for (const auto& [request, count] : kCases) {
    StoreInfo info{};
    ASSERT_EQ(xysinfo(s, &info, "m", 1, 1, request), 0);
    EXPECT_EQ(info.count, count) << request;
  }
  EXPECT_EQ(xysclos(s, 0), 0);
}

// A window of a directory's items: the one named, then those stored after it
// there (not elsewhere), each as xysinfo describes it; a damaged item fails
// the window that holds it, and only that one.
TEST_F(ItemStoreReads, ItemsFromOneOnAreThoseStoredAfterItAsInformationDescribesThem) {
  IsHandle s = open_store("QUVUSER.WINDOW", is_access::write_new);
  IsHandle d = open(s, "d", is_kind::directory, is_access::write_new);
  // Header bytes and a label on "a" give the comparison with xysinfo below something other than
  // empty fields.
  const std::string info = "entry header bytes";
  OpenRecord record{};
  record.info = info.data();
  record.info_length = int32_t(info.size());
  record.label = "a label";
  record.label_length = 7;
  IsHandle a = open(d, "a", is_kind::member, is_access::write_new, nullptr, nullptr, &record);
  ASSERT_EQ(xyswrit(a, "i", 7), 0);
  EXPECT_EQ(xysclos(a, 0), 0);
  for (int i = 0; i < 2; ++i) {
    int32_t number = -1;
    EXPECT_EQ(xysclos(open(d, "b", is_kind::member, is_access::write_new, nullptr, &number), 0), 0);
  }
  // Stored in the root between "b" and "sub", so a window that went by storage order alone,
  // without regard to the directory, would include it.
  EXPECT_EQ(xysclos(open(s, "elsewhere", is_kind::member, is_access::write_new), 0), 0);
  EXPECT_EQ(xysclos(open(d, "sub", is_kind::directory, is_access::write_new), 0), 0);
  ASSERT_EQ(write_member(d, "c", "bytes"), 0);

  struct Case {
    const char* name;
    int32_t number, most;
    Status status;
    std::vector<std::string> got;  // "name#number path"
  };
  // The order is that of storing, not of names: "sub" comes before "c". "B" finds "b" without case
  // and is reported as stored; starting at copy 2 with at most 2 items, it stops before "c".
  const Case kCases[] = {
      {"a", 1, 10, 0, {"a#1 \\d\\a", "b#1 \\d\\b", "b#2 \\d\\b#2", "sub#1 \\d\\sub", "c#1 \\d\\c"}},
      {"B", 2, 2, 0, {"b#2 \\d\\b#2", "sub#1 \\d\\sub"}},
      {"c", 1, 64, 0, {"c#1 \\d\\c"}},
      {"b", 3, 5, is_st::not_found, {}},
      {"elsewhere", 1, 5, is_st::not_found, {}},
      {"b", 0, 5, is_st::bad_request, {}},
      {"b", 1, 0, is_st::bad_request, {}},
      {"", 1, 5, is_st::bad_request, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + "#" + std::to_string(c.number));
    // Starts with one item in it, so that a start that is not found must be seen to empty the
    // list.
    std::vector<StoredItem> items(1);
    ASSERT_EQ(itemstore_items_from(d, c.name, c.number, c.most, &items), c.status);
    if (status_is(c.status, is_st::not_found)) {
      EXPECT_TRUE(items.empty());
    }
    if (c.status != 0) continue;
    std::vector<std::string> got;
    for (const StoredItem& item : items) {
      got.push_back(item.name + "#" + std::to_string(item.number) + " " + item.path);
      // Request 0 asks xysinfo for everything, and each field of the window's item must agree with
      // it.
      StoreInfo want{};
      ASSERT_EQ(xysinfo(d, &want, item.name.data(), int32_t(item.name.size()), item.number, 0), 0);
      EXPECT_EQ(item.kind, want.kind);
      EXPECT_EQ(item.size, want.size);
      EXPECT_EQ(item.use_count, want.use_count);
      EXPECT_EQ(item.created, want.created);
      EXPECT_EQ(item.modified, want.date_stamp);
      EXPECT_EQ(item.info, std::string(reinterpret_cast<const char*>(want.info), size_t(want.info_length)));
      EXPECT_EQ(item.label, want.label ? std::string(want.label, size_t(want.label_length)) : "");
      EXPECT_EQ(item.path, std::string(want.path, size_t(want.path_length)));
    }
    EXPECT_EQ(got, c.got);
  }
  std::vector<StoredItem> items;
  EXPECT_EQ(itemstore_items_from(d, "a", 1, 10, nullptr), is_st::bad_request);
  IsHandle m = open(d, "c", is_kind::member, is_access::read);
  EXPECT_EQ(itemstore_items_from(m, "a", 1, 10, &items), is_st::wrong_kind);
  EXPECT_EQ(xysclos(m, 0), 0);
  EXPECT_EQ(xysclos(d, 0), 0);
  EXPECT_EQ(xysclos(s, 0), 0);

  // Changes the stored checksum of "sub" only, with all handles closed, so that the row no longer
  // matches it.
  ASSERT_EQ(other_writer("WINDOW", "UPDATE items SET crc = crc + 1 WHERE name = 'sub'"), SQLITE_OK);
  s = open_store("QUVUSER.WINDOW", is_access::read);
  d = open(s, "d", is_kind::directory, is_access::read);
  const Status damaged = itemstore_items_from(d, "a", 1, 10, &items);
  // The exact status is left open, but damage must not be reported as an item that does not exist.
  EXPECT_TRUE(failed(damaged) && !status_is(damaged, is_st::not_found)) << damaged;
  // Three items from "a" are a#1, b#1 and b#2; "sub" would be the fourth.
  ASSERT_EQ(itemstore_items_from(d, "a", 1, 3, &items), 0) << "a window short of the damaged item";
  EXPECT_EQ(items.size(), 3u);
  ASSERT_EQ(itemstore_items_from(d, "c", 1, 3, &items), 0) << "a window after it";
  // "c" was stored last, so one item comes back though three were allowed.
  EXPECT_EQ(items.size(), 1u);
  EXPECT_EQ(xysclos(d, 0), 0);
  EXPECT_EQ(xysclos(s, 0), 0);
}

}  // namespace
