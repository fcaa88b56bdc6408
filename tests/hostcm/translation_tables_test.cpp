/*
 * Checks that a pair of 256-byte tables can be stored under a name and fetched again, together or
 * one at a time. Names come either as a counted TableName or as eight characters filled up with
 * blanks, and both kinds of call work on the same stored entries. Each test starts with an empty
 * temporary user directory, so the tables it finds are those it has stored itself.
 */
#include "hostcm/translation_tables.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstring>
#include <filesystem>

#include "host/stores/files.h"
#include "host/stores/libraries.h"

namespace {
namespace fs = std::filesystem;
using Table = std::array<uint8_t, 256>;

// The sum wraps at 256, so with a shift of 1 entry 255 becomes 0. Tables with different shifts
// differ in every entry, which makes a mix-up show.
Table table_of(uint8_t shift) {
  Table t;
  for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = static_cast<uint8_t>(i + shift);
  return t;
}

// The text has to fit in the name field. The length alone marks its end, since no terminator is
// copied.
TableName name_of(const char* text) {
  TableName n{};
  n.length = static_cast<int16_t>(std::strlen(text));
  std::memcpy(n.name, text, static_cast<size_t>(n.length));
  return n;
}

// Tables go to QUVUSER.PROFILE, here a temporary directory.
class TranslationTables : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array and not
    // a literal.
    char pattern[] = "/tmp/yol-trantab-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    setenv("YOL_USER", root_.c_str(), 1);
    unsetenv("YOL_HELP");
  }
  void TearDown() override {
    unsetenv("YOL_USER");
    // The libraries are ended before their directory is removed, and after every test, since the
    // next SetUp points YOL_USER at another directory.
    host_libraries_end();
    fs::remove_all(root_);
  }
  fs::path root_;
  const Table a_ = table_of(1), b_ = table_of(2);
  Table first_{}, second_{};
};

TEST_F(TranslationTables, StoredTablesReadBackUnderAnyCase) {
  TableName stored = name_of("Danish");
  ASSERT_EQ(zputtab(&stored, a_.data(), b_.data()), 0);
  TableName asked = name_of("danish");
  EXPECT_EQ(zgettab(&asked, first_.data(), second_.data()), 0);
  EXPECT_EQ(first_, a_);
  EXPECT_EQ(second_, b_);
  // Either table alone.
  Table only{};
  EXPECT_EQ(zgettab(&asked, nullptr, only.data()), 0);
  EXPECT_EQ(only, b_);
  EXPECT_EQ(zgetttb("DANISH  ", only.data(), nullptr), 0);
  EXPECT_EQ(only, a_);
}

TEST_F(TranslationTables, NorwegianAndFinnishFallBackToDanishAndSwedish) {
  ASSERT_EQ(zputttb("DANISH  ", a_.data(), b_.data()), 0);
  // The two entries hold the same tables in opposite order, so the first table alone tells which
  // fallback was used.
  ASSERT_EQ(zputttb("SWEDISH ", b_.data(), a_.data()), 0);
  TableName norwegian = name_of("NORWEGIA");
  EXPECT_EQ(zgettab(&norwegian, first_.data(), second_.data()), 0);
  EXPECT_EQ(first_, a_);
  EXPECT_EQ(zgetttb("finnish ", first_.data(), nullptr), 0);
  EXPECT_EQ(first_, b_);
  // A table of the name itself wins over the fallback.
  ASSERT_EQ(zputtab(&norwegian, b_.data(), b_.data()), 0);
  EXPECT_EQ(zgettab(&norwegian, first_.data(), nullptr), 0);
  EXPECT_EQ(first_, b_);
  // Other names have no fallback.
  TableName longer = name_of("NORWEGIAN");
  EXPECT_EQ(zgettab(&longer, first_.data(), nullptr), st::entry_not_found);
}

TEST_F(TranslationTables, EntriesHoldingFewerTablesAnswerWhatIsMissing) {
  ASSERT_EQ(zputttb("SECOND  ", nullptr, b_.data()), 0);
  // The status reports the missing first table, but the second one is still delivered and the
  // first buffer keeps its zeros. When only the second is asked for, nothing is missing and the
  // status is 0.
  EXPECT_EQ(zgetttb("SECOND  ", first_.data(), second_.data()), trantab_st::only_second);
  EXPECT_EQ(second_, b_);
  EXPECT_EQ(first_, Table{});
  EXPECT_EQ(zgetttb("SECOND  ", nullptr, second_.data()), 0);

  // Only the first table: asking for the second is a failure, not a success.
  ASSERT_EQ(zputttb("FIRST   ", a_.data(), nullptr), 0);
  EXPECT_EQ(zgetttb("FIRST   ", first_.data(), nullptr), 0);
  Status s = zgetttb("FIRST   ", nullptr, second_.data());
  EXPECT_TRUE(failed(s));
  EXPECT_EQ(s, trantab_st::no_second);
  // A caller that tests for the end of a file must not match this status, or the missing table
  // would pass for a normal end.
  EXPECT_FALSE(status_is(s, st::end_of_file));

  ASSERT_EQ(zputttb("EMPTY   ", nullptr, nullptr), 0);
  // An entry that exists but holds no table is told apart from a name that was never stored, which
  // gives entry_not_found.
  EXPECT_EQ(zgetttb("EMPTY   ", first_.data(), nullptr), trantab_st::empty);
}

TEST_F(TranslationTables, BadNamesAndMissingTables) {
  TableName empty = name_of("");
  TableName too_long{};
  // 33 is one more than the blank-padded length of 32 that is accepted further down.
  too_long.length = 33;
  EXPECT_EQ(zgettab(&empty, first_.data(), nullptr), file_st::bad_request);
  EXPECT_EQ(zgettab(&too_long, first_.data(), nullptr), file_st::bad_request);
  EXPECT_EQ(zgettab(nullptr, first_.data(), nullptr), file_st::bad_request);
  EXPECT_EQ(zputttb("        ", a_.data(), nullptr), file_st::bad_request);
  EXPECT_EQ(zgetttb("NOSUCH  ", first_.data(), nullptr), st::entry_not_found);
  // Nothing wanted: nothing looked up.
  EXPECT_EQ(zgetttb("NOSUCH  ", nullptr, nullptr), 0);
  // A name padded with blanks to 32 is the same table.
  ASSERT_EQ(zputttb("PADDED  ", a_.data(), nullptr), 0);
  TableName padded = name_of("PADDED                          ");
  EXPECT_EQ(zgettab(&padded, first_.data(), nullptr), 0);
  EXPECT_EQ(first_, a_);
}

TEST_F(TranslationTables, ARecordOfTheWrongSizeIsADamagedEntry) {
  // The entry is written through the file calls because zputttb takes whole tables only. With
  // library and catalog left blank it ends up where zgetttb looks.
  FileNameBlock b{};
  std::memset(b.library, ' ', 8);
  std::memset(b.catalog, ' ', 8);
  std::memcpy(b.type, "TRANTAB ", 8);
  b.name_length = 5;
  std::memcpy(b.name, "SHORT", 5);
  b.direction = file_write;
  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(&b, &f), 0);
  // The record has the id of a first table but 100 bytes instead of 256. The read must refuse it
  // without copying the part that is there.
  ASSERT_EQ(xhowrit(f, a_.data(), 100, kFirstTableId), 0);
  ASSERT_EQ(xhoclos(f), 0);
  EXPECT_EQ(zgetttb("SHORT   ", first_.data(), nullptr), st::stream_unreadable);
  EXPECT_EQ(first_, Table{});
}
}  // namespace
