// Members longer than one chunk are written and read piece by piece: the bytes
// a reader sees are those a member written whole holds, whatever the records'
// boundaries; replacing, deleting and copying take the pieces along; a store
// of the version that kept every member in its row reads as it did.
#include <sqlite3.h>

#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/library_names.h"
#include "host/stores/sqlite_db.h"
#include "itemstore_fixture.h"
#include "itemstore_older.h"

namespace {

constexpr int64_t kChunk = StoreDb::kChunk;

class ItemStoreStreams : public ItemStoreTest {
 protected:
  static std::string file_of(const char* member) {
    return libname::member_file(host_library_path("QUVUSER"), member, libname::type_extension("ITEMSTOR"));
  }
  static int count_rows(const char* member, const char* table) {
    sqlite_db::Db raw;
    int n = -1;
    EXPECT_EQ(sqlite_db::open(file_of(member), SQLITE_OPEN_READONLY, &raw), SQLITE_OK);
    EXPECT_TRUE(sqlite_db::query_int(raw.get(), (std::string("SELECT count(*) FROM ") + table).c_str(), &n));
    return n;
  }
  static void raw_exec(const char* member, const std::string& sql) {
    sqlite_db::Db raw;
    ASSERT_EQ(sqlite_db::open(file_of(member), SQLITE_OPEN_READWRITE, &raw), SQLITE_OK);
    ASSERT_TRUE(sqlite_db::exec(raw.get(), sql.c_str())) << sql;
  }
  // Records "s i d *c" numbered from 0: a short, an int, a double and a text
  // of 0 to 12 bytes, so that values fall across every chunk boundary.
  static Status write_records(IsHandle dir, std::string_view name, int32_t records) {
    Status s;
    IsHandle m = open(dir, name, is_kind::member, is_access::write_new, &s);
    if (failed(s)) return s;
    const char text[] = "abcdefghijkl";
    for (int32_t i = 0; i < records && !failed(s); ++i)
      s = xyswrit(m, "s i d *c", i % 30000, i, i * 0.5, i % 13, text);
    Status c = xysclos(m, 0);
    return failed(s) ? s : c;
  }
  // Reads the records back one by one; the number read, or -1 at a wrong value
  // or a failed read.
  static int32_t read_records(IsHandle dir, std::string_view name) {
    Status s;
    IsHandle m = open(dir, name, is_kind::member, is_access::read, &s);
    if (failed(s)) return -1;
    int32_t n = 0;
    for (;; ++n) {
      int16_t a = 0;
      int32_t b = 0, count = 0;
      double d = 0;
      s = xysread(m, "s i d i", &a, &b, &d, &count);
      if (s != 0) break;
      char text[16] = {};
      if (count != n % 13 || (count > 0 && xysread(m, "*c", count, text) != 0) || a != n % 30000 || b != n ||
          d != n * 0.5 ||
          std::string(text) != std::string("abcdefghijkl").substr(0, static_cast<size_t>(count))) {
        n = -1;
        break;
      }
    }
    xysclos(m, 0);
    return status_is(s, is_st::end) ? n : -1;
  }
};

// 0 to 10,000 records: within the row, one chunk exactly over, many chunks.
TEST_F(ItemStoreStreams, AMemberWrittenInRecordsReadsBackEqualToOneWrittenWhole) {
  IsHandle s = open_store("QUVUSER.STREAMS", is_access::write_new);
  for (int32_t records : {0, 1, 100, 2730, 2731, 10000}) {
    SCOPED_TRACE(records);
    ASSERT_EQ(write_records(s, "records", records), 0);
    const std::string whole = read_member(s, "records");
    ASSERT_EQ(write_member(s, "whole", whole), 0);
    EXPECT_EQ(read_member(s, "whole"), whole);
    EXPECT_EQ(read_records(s, "records"), records);
    EXPECT_EQ(read_records(s, "whole"), records);
    StoreInfo info{};
    ASSERT_EQ(xysinfo(s, &info, "records", 7, 0, is_info::size), 0);
    EXPECT_EQ(info.size, size32(whole.size()));
  }
  ASSERT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(count_rows("STREAMS", "streams"), 2);  // one each: nothing of earlier versions stays
}

// Byte runs of every length around the chunk's size, and one read across all of it.
TEST_F(ItemStoreStreams, BytesAroundTheChunkBoundaryAreKeptExactly) {
  IsHandle s = open_store("QUVUSER.STREAMS", is_access::write_new);
  for (int64_t size : {kChunk - 1, kChunk, kChunk + 1, 2 * kChunk, 3 * kChunk + 7}) {
    SCOPED_TRACE(size);
    std::string bytes(static_cast<size_t>(size), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    ASSERT_EQ(write_member(s, "m", bytes), 0);
    EXPECT_EQ(read_member(s, "m"), bytes);
    IsHandle m = open(s, "m", is_kind::member, is_access::read);
    std::string back(bytes.size(), '\0');
    ASSERT_EQ(xysread(m, "*c", static_cast<int32_t>(size), back.data()), 0);
    EXPECT_EQ(back, bytes);
    char more = 0;
    EXPECT_EQ(xysread(m, "c", &more), is_st::end);
    ASSERT_EQ(xysclos(m, 0), 0);
  }
  ASSERT_EQ(xysclos(s, 0), 0);
}

// Replaced by a short member, deleted, or failed half-way: no chunk is left
// behind, and a failed write keeps the member it would have replaced.
TEST_F(ItemStoreStreams, ReplacingDeletingOrFailingLeavesNoChunkBehind) {
  IsHandle s = open_store("QUVUSER.STREAMS", is_access::write_new);
  ASSERT_EQ(write_records(s, "m", 10000), 0);
  const std::string before = read_member(s, "m");
  Status st;
  IsHandle w = open(s, "m", is_kind::member, is_access::write_new, &st);
  ASSERT_EQ(st, 0);
  for (int32_t i = 0; i < 20000; ++i) ASSERT_EQ(xyswrit(w, "i d", i, 1.0), 0);
  EXPECT_EQ(xyswrit(w, "q", 1), is_st::bad_request);
  EXPECT_EQ(xysclos(w, 0), is_st::bad_request);
  EXPECT_EQ(read_member(s, "m"), before);
  ASSERT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(count_rows("STREAMS", "streams"), 1);
  s = open_store("QUVUSER.STREAMS", is_access::update);
  ASSERT_EQ(write_member(s, "m", "short"), 0);
  EXPECT_EQ(read_member(s, "m"), "short");
  IsHandle d = open(s, "d", is_kind::directory, is_access::update);
  ASSERT_EQ(write_records(d, "m", 10000), 0);
  ASSERT_EQ(xysclos(d, 0), 0);
  ASSERT_EQ(xysdel(s, "d", 1, 0), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(count_rows("STREAMS", "streams"), 0);
  EXPECT_EQ(count_rows("STREAMS", "chunks"), 0);
}

// Copied within a store and into another, and moved to another: the copies
// read as the original, and each has its own chunks.
TEST_F(ItemStoreStreams, CopiesAndMovesTakeTheChunksAlong) {
  IsHandle s = open_store("QUVUSER.STREAMS", is_access::write_new);
  IsHandle t = open_store("QUVUSER.OTHER", is_access::write_new);
  IsHandle d = open(s, "d", is_kind::directory, is_access::update);
  ASSERT_EQ(write_records(d, "m", 10000), 0);
  ASSERT_EQ(xysclos(d, 0), 0);
  const std::string bytes = read_member(s, "d\\m");
  int32_t n = 0;
  ASSERT_EQ(xyscopy(s, "d", 1, 0, s, "e", 1, &n), 0);
  ASSERT_EQ(xyscopy(s, "d\\m", 3, 0, t, "m", 1, &n), 0);
  ASSERT_EQ(xysdel(s, "d", 1, 0), 0);
  EXPECT_EQ(read_member(s, "e\\m"), bytes);
  EXPECT_EQ(read_member(t, "m"), bytes);
  ASSERT_EQ(xysmove(s, "e", 1, 0, t, "e", 1, &n), 0);
  EXPECT_EQ(read_member(t, "e\\m"), bytes);
  EXPECT_EQ(read_records(t, "e\\m"), 10000);
  ASSERT_EQ(xysclos(s, 0), 0);
  ASSERT_EQ(xysclos(t, 0), 0);
  EXPECT_EQ(count_rows("STREAMS", "chunks"), 0);
  EXPECT_EQ(count_rows("OTHER", "streams"), 2);
}

// A chunk whose checksum does not match, or one gone, reads as unreadable,
// never as other bytes.
TEST_F(ItemStoreStreams, ADamagedOrMissingChunkIsUnreadable) {
  struct Case {
    const char* name;
    const char* sql;
  };
  for (const Case& c : {Case{"checksum", "UPDATE chunks SET crc = crc + 1 WHERE seq = 2"},
                        Case{"missing", "DELETE FROM chunks WHERE seq = 2"},
                        Case{"stream gone", "DELETE FROM streams"}}) {
    SCOPED_TRACE(c.name);
    IsHandle s = open_store("QUVUSER.STREAMS", is_access::write_new);
    ASSERT_EQ(write_records(s, "m", 10000), 0);
    ASSERT_EQ(xysclos(s, 0), 0);
    raw_exec("STREAMS", c.sql);
    s = open_store("QUVUSER.STREAMS", is_access::read);
    EXPECT_EQ(read_records(s, "m"), -1);
    OpenRecord r{};
    Status st;
    IsHandle m = open(s, "m", is_kind::member, is_access::read | is_access::whole, &st, nullptr, &r);
    EXPECT_EQ(st, st::stream_unreadable);
    if (!failed(st)) xysclos(m, 0);
    ASSERT_EQ(xysclos(s, 0), 0);
  }
}

// A store of the version before streams kept a long member whole in its row:
// brought up to date, it reads byte for byte, and a new write of it streams.
TEST_F(ItemStoreStreams, AnOlderStoreWithALongMemberInItsRowReadsAsItDid) {
  std::string bytes(static_cast<size_t>(3 * kChunk + 11), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);
  IsHandle s = open_store("QUVUSER.OLDER", is_access::write_new);
  ASSERT_EQ(write_member(s, "m", "placeholder"), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  itemstore_older::rebuild(file_of("OLDER"), {"streams", "chunks"}, 4);
  ASSERT_FALSE(HasFatalFailure());
  std::string hex;
  for (unsigned char c : bytes) {
    const char digits[] = "0123456789abcdef";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  raw_exec("OLDER", "UPDATE items SET data = x'" + hex + "', size = " + std::to_string(bytes.size()) +
                        " WHERE name = 'm'");
  s = open_store("QUVUSER.OLDER", is_access::update);
  EXPECT_EQ(read_member(s, "m"), bytes);
  IsHandle m = open(s, "m", is_kind::member, is_access::read);
  std::string back(bytes.size(), '\0');
  ASSERT_EQ(xysread(m, "*c", size32(back.size()), back.data()), 0);
  EXPECT_EQ(back, bytes);
  ASSERT_EQ(xysclos(m, 0), 0);
  ASSERT_EQ(write_member(s, "m", bytes), 0);
  EXPECT_EQ(read_member(s, "m"), bytes);
  ASSERT_EQ(xysclos(s, 0), 0);
  EXPECT_EQ(count_rows("OLDER", "chunks"), 3);
}

// A store of this version whose schema was changed behind its back (a
// checksum trigger dropped, so changes would no longer be caught) is not
// read, for reading or for writing.
TEST_F(ItemStoreStreams, AStoreWithoutAChecksumTriggerIsUnreadable) {
  IsHandle s = open_store("QUVUSER.BARE", is_access::write_new);
  ASSERT_EQ(write_member(s, "m", "bytes"), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  raw_exec("BARE", "DROP TRIGGER items_crc_update;");
  for (int32_t access : {is_access::read, is_access::update}) {
    Status opened = 0;
    IsHandle again = open_store("QUVUSER.BARE", access, &opened);
    EXPECT_TRUE(status_is(opened, st::stream_unreadable)) << access << " " << std::hex << opened;
    if (again) xysclos(again, 0);
  }
}

// A store whose triggers checked every inserted checksum again is brought up
// to date: what it holds reads as it did, and rows written afterwards carry
// checksums that read back right.
TEST_F(ItemStoreStreams, AStoreThatCheckedInsertsTwiceIsUpgradedAndReadsAsItDid) {
  std::string bytes(static_cast<size_t>(2 * kChunk + 5), '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 253);
  IsHandle s = open_store("QUVUSER.FIVE", is_access::write_new);
  ASSERT_EQ(write_member(s, "m", bytes), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  raw_exec("FIVE", "DROP TRIGGER items_crc_insert; DROP TRIGGER items_crc_update;"
                   "DROP TRIGGER chunks_crc_insert; DROP TRIGGER chunks_crc_update;" +
                       sqlite_db::checksum_triggers("items",
                                                    "parent, name, number, kind, entry_type, label, info, data, size,"
                                                    " use_count, created, modified, children",
                                                    true) +
                       sqlite_db::checksum_triggers("chunks", "stream, seq, data", true) + "PRAGMA user_version = 5;");
  s = open_store("QUVUSER.FIVE", is_access::update);
  EXPECT_EQ(read_member(s, "m"), bytes);
  ASSERT_EQ(write_member(s, "n", bytes), 0);
  ASSERT_EQ(xysclos(s, 0), 0);
  sqlite_db::Db raw;
  int version = 0;
  ASSERT_EQ(sqlite_db::open(file_of("FIVE"), SQLITE_OPEN_READONLY, &raw), SQLITE_OK);
  EXPECT_TRUE(sqlite_db::user_version(raw.get(), &version));
  EXPECT_EQ(version, 6);
  raw.reset();
  s = open_store("QUVUSER.FIVE", is_access::read);
  EXPECT_EQ(read_member(s, "m"), bytes);
  EXPECT_EQ(read_member(s, "n"), bytes);
  ASSERT_EQ(xysclos(s, 0), 0);
}

}  // namespace
