// Writers killed during their commits, many times over: after each kill the
// file opens and holds the whole of the last version committed, never a mix
// of two and never an error. Each version writes its generation into every
// piece it holds, so a mix shows as pieces of different generations.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/core/narrowing.h"
#include "host/stores/files.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/stores/registry.h"
#include "host/stores/registry_db.h"
#include "support/commit_kill_loop.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;
using testing_support::first_generation;
using testing_support::kill_during_commits;

constexpr int kRounds = 25;
constexpr int kMaxDelayMs = 60;
constexpr int kPieces = 8;

// A piece of a version: its generation, then filler to make commits take long enough to be hit.
std::string piece(int64_t generation, size_t size) {
  std::string text = std::to_string(generation) + ";";
  text.resize(size, static_cast<char>('a' + generation % 26));
  return text;
}

int64_t generation_of(const std::string& text) { return std::atoll(text.c_str()); }

class CommitKillTest : public ::testing::Test {
 protected:
  void TearDown() override { host_libraries_end(); }

  // Checks that the pieces read are of one version, and that this version is
  // the one seen before or one the last round's writer committed.
  void expect_one_version(const std::vector<std::string>& pieces, int round) {
    std::set<int64_t> generations;
    for (const std::string& p : pieces) generations.insert(generation_of(p));
    if (pieces.empty()) {
      EXPECT_EQ(seen_, 0) << "round " << round << ": a version committed before has gone";
      return;
    }
    ASSERT_EQ(pieces.size(), static_cast<size_t>(kPieces)) << "round " << round;
    ASSERT_EQ(generations.size(), 1u) << "round " << round << ": pieces of different versions";
    int64_t g = *generations.begin();
    EXPECT_TRUE(g == seen_ || (g >= first_generation(round) && g < first_generation(round + 1)))
        << "round " << round << ": generation " << g << " after " << seen_;
    seen_ = g;
  }

  // How many kills left a journal behind: the writer died inside a commit.
  void note_journal(const std::string& file) { journals_ += fs::exists(file + "-journal") ? 1 : 0; }

  testing_support::TempLibraries libraries_{"commitkill"};
  int64_t seen_ = 0;
  int journals_ = 0;
};

TEST_F(CommitKillTest, ItemStore) {
  const std::string file = (libraries_.root() / "store.yis").string();
  kill_during_commits(
      kRounds, kMaxDelayMs,
      [&](int64_t first) {
        std::unique_ptr<StoreDb> db;
        if (failed(StoreDb::open(file, true, true, &db))) return;
        for (int64_t g = first;; ++g) {
          if (failed(db->begin_write())) return;
          for (int k = 0; k < kPieces; ++k) {
            ItemRow row;
            row.parent = StoreDb::kRoot;
            row.name = "m" + std::to_string(k);
            row.kind = is_kind::member;
            std::string bytes = piece(g, 64 * 1024);
            row.data.assign(bytes.begin(), bytes.end());
            row.size = static_cast<int64_t>(bytes.size());
            if (failed(db->store_data(row, true))) return;
          }
          if (failed(db->end_write())) return;
        }
      },
      [&](int round) {
        note_journal(file);
        std::unique_ptr<StoreDb> db;
        std::vector<std::string> pieces;
        // As a later run opens it: an existing file is not made again.
        Status opened = StoreDb::open(file, false, true, &db);
        if (status_is(opened, is_st::not_found)) return expect_one_version(pieces, round);
        ASSERT_EQ(opened, 0) << "round " << round;
        for (int k = 0; k < kPieces; ++k) {
          ItemRow row;
          Status s = db->find(StoreDb::kRoot, "m" + std::to_string(k), 0, true, &row);
          if (status_is(s, is_st::not_found)) continue;
          ASSERT_EQ(s, 0) << "round " << round;
          pieces.emplace_back(row.data.begin(), row.data.end());
        }
        expect_one_version(pieces, round);
      });
  std::printf("item store: %d of %d kills left a journal to roll back\n", journals_, kRounds);
}

TEST_F(CommitKillTest, Catalog) {
  FileNameBlock write = file_name_block("QUVUSER", "KILLS", "ENTRY", "TRANTAB", file_write);
  FileNameBlock read = file_name_block("QUVUSER", "KILLS", "ENTRY", "TRANTAB", file_read);
  write.record_size = read.record_size = 16 * 1024;
  std::string file;
  kill_during_commits(
      kRounds, kMaxDelayMs,
      [&](int64_t first) {
        for (int64_t g = first;; ++g) {
          HostFile* f = nullptr;
          if (failed(xhoopen(&write, &f))) return;
          for (int k = 0; k < kPieces; ++k) {
            std::string bytes = piece(g, 16 * 1024);
            xhowrit(f, bytes.data(), size32(bytes.size()), k + 1);
          }
          if (failed(xhoclos(f))) return;
        }
      },
      [&](int round) {
        if (file.empty())
          file = libname::member_file(host_library_path("QUVUSER"), "KILLS", libname::type_extension("CATALOG"));
        note_journal(file);
        HostFile* f = nullptr;
        Status s = xhoopen(&read, &f);
        std::vector<std::string> pieces;
        if (!status_is(s, st::entry_not_found)) {
          ASSERT_EQ(s, 0) << "round " << round;
          std::vector<char> buffer(16 * 1024);
          int32_t length = 0, id = 0;
          while ((s = xhoread(f, buffer.data(), size32(buffer.size()), &length, &id)) == 0)
            pieces.emplace_back(buffer.data(), static_cast<size_t>(length));
          EXPECT_EQ(s, st::end_of_file);
          EXPECT_EQ(xhoclos(f), 0);
        }
        expect_one_version(pieces, round);
      });
  std::printf("catalog: %d of %d kills left a journal to roll back\n", journals_, kRounds);
}

TEST_F(CommitKillTest, Registry) {
  const std::string file = (libraries_.root() / "registry.yrg").string();
  kill_during_commits(
      kRounds, kMaxDelayMs,
      [&](int64_t first) {
        std::unique_ptr<RegistryDb> db;
        if (failed(RegistryDb::open(file, true, true, &db))) return;
        for (int64_t g = first;; ++g) {
          int64_t key = 0;
          if (failed(db->begin()) || failed(db->make_key(RegistryDb::kRoot, "Key", &key))) return;
          for (int k = 0; k < kPieces; ++k)
            if (failed(db->set_value(key, "V" + std::to_string(k), reg_kind::binary, piece(g, 16 * 1024)))) return;
          if (failed(db->commit())) return;
        }
      },
      [&](int round) {
        note_journal(file);
        std::unique_ptr<RegistryDb> db;
        Status s = RegistryDb::open(file, false, false, &db);
        std::vector<std::string> pieces;
        if (!status_is(s, reg_st::absent)) {
          ASSERT_EQ(s, 0) << "round " << round;
          RegEntry key;
          ASSERT_EQ(db->find_key(RegistryDb::kRoot, "Key", &key), 0) << "round " << round;
          std::vector<RegValue> values;
          if (key.id != RegistryDb::kAbsent) {
            ASSERT_EQ(db->values(key.id, &values), 0) << "round " << round;
          }
          for (const RegValue& v : values) pieces.push_back(v.data);
        }
        expect_one_version(pieces, round);
      });
  std::printf("registry: %d of %d kills left a journal to roll back\n", journals_, kRounds);
}
// A writer killed before it made its tables leaves an empty file: readers find
// nothing in it and the next writer makes the tables, as for a missing file.
// A catalog and the registry are made whole before they take their names, so
// no maker leaves an empty one: an empty file of theirs is damage, read or
// written.
TEST_F(CommitKillTest, AnEmptyFileLeftByAKilledMakerIsAnEmptyStore) {
  const std::string store = (libraries_.root() / "empty.yis").string();
  std::ofstream(store).close();
  std::unique_ptr<StoreDb> db;
  ASSERT_EQ(StoreDb::open(store, false, true, &db), 0);
  ItemRow row;
  EXPECT_EQ(db->find(StoreDb::kRoot, "m0", 0, false, &row), is_st::not_found);

  fs::create_directories(libraries_.root() / "user");
  const std::string catalog =
      libname::member_file(host_library_path("QUVUSER"), "EMPTY", libname::type_extension("CATALOG"));
  std::ofstream(catalog).close();
  FileNameBlock read = file_name_block("QUVUSER", "EMPTY", "ENTRY", "TRANTAB", file_read);
  HostFile* f = nullptr;
  EXPECT_EQ(xhoopen(&read, &f), file_st::io_failed);
  FileNameBlock write = file_name_block("QUVUSER", "EMPTY", "ENTRY", "TRANTAB", file_write);
  EXPECT_EQ(xhoopen(&write, &f), file_st::io_failed);
  fs::remove(catalog);
  ASSERT_EQ(xhoopen(&write, &f), 0);
  ASSERT_EQ(xhowrit(f, "x", 1, 1), 0);
  ASSERT_EQ(xhoclos(f), 0);
  ASSERT_EQ(xhoopen(&read, &f), 0);
  EXPECT_EQ(xhoclos(f), 0);

  const std::string registry = (libraries_.root() / "empty.yrg").string();
  std::ofstream(registry).close();
  std::unique_ptr<RegistryDb> keys;
  EXPECT_EQ(RegistryDb::open(registry, false, false, &keys), reg_st::io_failed);
  EXPECT_EQ(RegistryDb::open(registry, true, true, &keys), reg_st::io_failed);
  fs::remove(registry);
  ASSERT_EQ(RegistryDb::open(registry, true, true, &keys), 0);
  std::vector<RegEntry> none;
  EXPECT_EQ(keys->subkeys(RegistryDb::kRoot, &none), 0);
  EXPECT_TRUE(none.empty());
}
}  // namespace
