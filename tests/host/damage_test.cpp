// Damaged store files never read back as different data without an error:
// for each kind of store, a file with known contents is truncated, has bytes
// flipped and pages zeroed, is replaced by a foreign file or a directory, and
// each time reading all of it either fails with an error status or gives the
// original contents exactly.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "host/stores/datasets_internal.h"
#include "host/stores/files.h"
#include "host/stores/itemstore.h"
#include "host/stores/itemstore_db.h"
#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/registry.h"
#include "host/stores/registry_db.h"
#include "host/stores/sqlite_db.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

// A store kind: makes its file with known contents, and reads all of it back
// as one text; false when a read answered an error status.
struct StoreKind {
  const char* name;
  // Returns nothing, because the ASSERT macros inside the makers can only leave a void function. A
  // failed ASSERT ends the maker alone, so the caller has to look for a fatal failure itself.
  std::function<void(const std::string& file)> make;
  // Appends to contents and does not clear it, so the caller passes an empty string for each read.
  // After a false answer the text may hold part of the data and means nothing.
  std::function<bool(const std::string& file, std::string* contents)> read;
};

// Repeatable binary data with values 0 to 250, zero bytes included. Seed 1 starts 131, 138, 145.
// The pattern repeats every 251 bytes, and seeds that differ by 251 give the same bytes, so of the
// 400 data set records number 1 and number 252 are alike.
std::string bytes_of(int seed, size_t size) {
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((seed * 131 + i * 7) % 251);
  return out;
}

// ---- Item stores ----
void make_item_store(const std::string& file) {
  std::unique_ptr<StoreDb> db;
  ASSERT_EQ(StoreDb::open(file, true, true, &db), 0);
  // All twelve inserts go into one write, which end_write finishes. The store closes when db
  // leaves the scope, so the file is complete once the maker returns.
  ASSERT_EQ(db->begin_write(), 0);
  for (int i = 0; i < 12; ++i) {
    ItemRow row;
    row.parent = StoreDb::kRoot;
    row.name = "member" + std::to_string(i);
    row.kind = is_kind::member;
    row.entry_type = 1;
    row.label = "label " + std::to_string(i);
    // Sizes run from 600 bytes for member0 to 10500 for member11, so the later members are longer
    // than the 4096-byte page that the damages work with, and damage can fall in the middle of one
    // member's data.
    std::string data = bytes_of(i, 600 + 900 * static_cast<size_t>(i));
    row.data.assign(data.begin(), data.end());
    row.size = static_cast<int64_t>(row.data.size());
    int64_t id = 0;
    ASSERT_EQ(db->insert(row, &id), 0);
  }
  ASSERT_EQ(db->end_write(), 0);
}

// Each member is fetched three ways, by listing, by id and by name, and the data from both fetches
// goes into the text. A damaged name lookup that leads to another row therefore changes the result
// even when the row itself is sound.
bool read_item_store(const std::string& file, std::string* out) {
  std::unique_ptr<StoreDb> db;
  if (failed(StoreDb::open(file, false, false, &db))) return false;
  ItemRow row;
  // The id of the last row seen is the position in the listing. It starts at 0, below the first
  // id, and must move on in each round or the same child would come back forever.
  for (int64_t after = 0;;) {
    Status s = db->next_child(StoreDb::kRoot, after, &row);
    // Tested before failed, so that running out of children counts as success. This is the one way
    // to the true at the bottom; a listing that stops for another reason answers false.
    if (status_is(s, is_st::end)) break;
    if (failed(s)) return false;
    after = row.id;
    ItemRow whole, found;
    std::string path;
    if (failed(db->get(row.id, true, &whole)) || failed(db->find(StoreDb::kRoot, row.name, 0, true, &found)) ||
        failed(db->path(row.id, &path)))
      return false;
    *out += path + " " + whole.label + " " + std::string(whole.data.begin(), whole.data.end()) + " " +
            std::string(found.data.begin(), found.data.end()) + "\n";
  }
  return true;
}

// ---- Catalogs (through the catalog file service, in QUVUSER) ----
FileNameBlock catalog_block(const std::string& entry, int32_t direction) {
  FileNameBlock b = file_name_block("QUVUSER", "DAMAGE", entry, "TRANTAB", direction);
  // Room for the longest record written here, 300 + 200 * 5 = 1300 bytes, and the same size as the
  // buffer in read_catalog.
  b.record_size = 4096;
  return b;
}

// The path is not used: the catalog service finds the file from the names in the block. The test
// that passes the path to run has to work out the same file, or the damage would land elsewhere.
void make_catalog(const std::string&) {
  for (int e = 0; e < 8; ++e) {
    FileNameBlock b = catalog_block("ENTRY" + std::to_string(e), file_write);
    HostFile* f = nullptr;
    ASSERT_EQ(xhoopen(&b, &f), 0);
    for (int r = 0; r < 6; ++r) {
      // The seed is different for each record, as r stays below 10: entry 3, record 2 has seed 32.
      // Records swapped between entries would show up as different data.
      std::string bytes = bytes_of(e * 10 + r, 300 + 200 * static_cast<size_t>(r));
      ASSERT_EQ(xhowrit(f, bytes.data(), size32(bytes.size()), r + 1), 0);
    }
    ASSERT_EQ(xhoclos(f), 0);
  }
}

bool read_catalog(const std::string&, std::string* out) {
  std::vector<char> buffer(4096);
  for (int e = 0; e < 8; ++e) {
    FileNameBlock b = catalog_block("ENTRY" + std::to_string(e), file_read);
    HostFile* f = nullptr;
    if (failed(xhoopen(&b, &f))) return false;
    int32_t length = 0, id = 0;
    Status s;
    // Leaves the loop on the first status that is not 0, whether that is the end or an error; the
    // two are told apart after the file is closed.
    while ((s = xhoread(f, buffer.data(), size32(buffer.size()), &length, &id)) == 0)
      *out += std::to_string(id) + ":" + std::string(buffer.data(), static_cast<size_t>(length)) + "\n";
    // Closed before the status is judged, so a failed read does not leave the entry open while the
    // next damage replaces the file.
    xhoclos(f);
    if (!status_is(s, st::end_of_file)) return false;
  }
  return true;
}

// ---- Data sets ----
void make_data_set(const std::string& file) {
  std::unique_ptr<DataSetDb> db;
  ASSERT_EQ(DataSetDb::create(file, &db), 0);
  // The two lengths, 16 and 8, add up to the 24 bytes of each record below and of each next call
  // in read_data_set. Changing one length means changing all three places.
  std::vector<DsVariable> variables(2);
  variables[0].name = "NAME";
  variables[0].type = ds_type::character;
  variables[0].length = 16;
  variables[0].label = "The name";
  variables[1].name = "VALUE";
  variables[1].type = ds_type::numeric;
  variables[1].length = 8;
  variables[1].format = "BEST";
  variables[1].format_width = 12;
  ASSERT_EQ(db->write_variables(variables), 0);
  // Observations are numbered from 1 to 400. The DataSet test deletes numbers 1 and 400 as the
  // first and the last, and finish is told the same count.
  for (int i = 0; i < 400; ++i) {
    std::string bytes = bytes_of(i, 24);
    ASSERT_EQ(db->append(i + 1, std::vector<uint8_t>(bytes.begin(), bytes.end())), 0);
  }
  ASSERT_EQ(db->finish(400, "Damage table"), 0);
}

// Header and variables go into the text as well as the records, so a changed label, format or
// length counts as different data even when every record is intact.
bool read_data_set(const std::string& file, std::string* out) {
  std::unique_ptr<DataSetDb> db;
  int64_t observations = 0;
  std::string label;
  std::vector<DsVariable> variables;
  if (failed(DataSetDb::open(file, &db)) || failed(db->read_header(&observations, &label)) ||
      failed(db->read_variables(&variables)))
    return false;
  *out += std::to_string(observations) + " " + label + "\n";
  for (const DsVariable& v : variables)
    *out += v.name + " " + std::to_string(v.type) + " " + std::to_string(v.length) + " " + v.label + " " + v.format +
            " " + std::to_string(v.format_width) + "\n";
  // The records are compared as raw bytes, never as numbers, so it does not matter that the bytes
  // under VALUE are an arbitrary pattern. Only the end status after the last record makes the read
  // good.
  std::vector<uint8_t> record;
  Status s;
  while ((s = db->next(24, &record)) == 0) *out += std::string(record.begin(), record.end());
  return status_is(s, ds_st::end);
}

// ---- The registry ----
void make_registry(const std::string& file) {
  std::unique_ptr<RegistryDb> db;
  ASSERT_EQ(RegistryDb::open(file, true, true, &db), 0);
  ASSERT_EQ(db->begin(), 0);
  for (int k = 0; k < 10; ++k) {
    int64_t key = 0;
    ASSERT_EQ(db->make_key(RegistryDb::kRoot, "Key" + std::to_string(k), &key), 0);
    for (int v = 0; v < 8; ++v) {
      // Lengths go from 40 to 250 bytes, and the seeds 0 to 79 differ for each of the 80 values,
      // so a value returned under the wrong name or key cannot pass for the right one.
      std::string data = bytes_of(k * 8 + v, 40 + 30 * static_cast<size_t>(v));
      ASSERT_EQ(db->set_value(key, "Value" + std::to_string(v), reg_kind::binary, data), 0);
    }
  }
  ASSERT_EQ(db->commit(), 0);
}

// Everything is read twice, once through a listing and once by name, and both answers go into the
// text. A listing and a lookup that disagree then differ from the original even if neither reports
// an error.
bool read_registry(const std::string& file, std::string* out) {
  std::unique_ptr<RegistryDb> db;
  std::vector<RegEntry> keys;
  if (failed(RegistryDb::open(file, false, false, &db)) || failed(db->subkeys(RegistryDb::kRoot, &keys)))
    return false;
  for (const RegEntry& key : keys) {
    std::vector<RegValue> values;
    RegEntry again;
    if (failed(db->values(key.id, &values)) || failed(db->find_key(RegistryDb::kRoot, key.name, &again))) return false;
    *out += key.name + " " + std::to_string(again.id == key.id) + "\n";
    for (const RegValue& v : values) {
      RegValue one;
      // A lookup can succeed and still find nothing. That case writes "-" in place of the data,
      // which makes the text differ from the expected one instead of passing unnoticed.
      bool found = false;
      if (failed(db->find_value(key.id, v.name, &one, &found))) return false;
      *out += v.name + " " + std::to_string(v.kind) + " " + v.data + " " + (found ? one.data : "-") + "\n";
    }
  }
  return true;
}

// ---- Damage ----
std::string slurp(const std::string& file) {
  // Binary mode keeps every byte as it is. The result is the master copy from which each damaged
  // file is built, so it is taken while no store has the file open for writing.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void spill(const std::string& file, const std::string& bytes) {
  // The stream is a temporary that is flushed and closed at the end of this statement, so the file
  // is complete on disk before anything opens it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// One way to spoil a file. The text names it in a failure message; apply gets the undamaged bytes
// and must build the whole file from them, because run removes the old one first.
struct Damage {
  std::string what;
  std::function<void(const std::string& file, const std::string& original)> apply;
};

// The original with SQL run on it, as a tool that edits a file in place would.
Damage sql_damage(std::string what, std::string sql) {
  // The SQL is captured by value because the closure runs long after this call has returned. The
  // database handle closes at the end of the closure, so the edit is finished before the store is
  // read.
  return {std::move(what), [sql](const std::string& f, const std::string& o) {
            spill(f, o);
            sqlite_db::Db db;
            ASSERT_EQ(sqlite_db::open(f, SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
            ASSERT_TRUE(sqlite_db::exec(db.get(), sql.c_str())) << sql;
          }};
}

std::vector<Damage> damages(const std::string& original) {
  std::vector<Damage> out;
  const size_t size = original.size();
  const size_t page = 4096;
  // Cutting at 0 leaves an empty file, which SQLite accepts as an empty database, so the store has
  // to refuse it itself. 50 cuts inside SQLite's 100-byte header and 100 leaves the header alone.
  // The points near the end take off the last page and the last byte.
  for (size_t at : {size_t{0}, size_t{50}, size_t{100}, page, page + 1, size / 3, size / 2, size - page, size - 1})
    out.push_back({"truncated at " + std::to_string(at),
                   [at](const std::string& f, const std::string& o) { spill(f, o.substr(0, at)); }});
  // Flipped bytes at a step that falls on every part of every page in turn.
  for (size_t at = 0; at < size; at += 37)
    out.push_back({"byte " + std::to_string(at) + " flipped", [at](const std::string& f, const std::string& o) {
                     std::string b = o;
                     // Exclusive or with a value other than zero always changes the byte, for
                     // example 0x00 to 0x5A, so no flip leaves the file as it was. The work is
                     // done on a copy, as the original serves every damage.
                     b[at] = static_cast<char>(b[at] ^ 0x5A);
                     spill(f, b);
                   }});
  // Also covers a last page that is not full. In a file of 10000 bytes the third page starts at
  // 8192, and the min below limits the clearing to the 1808 bytes that are left.
  for (size_t p = 0; p * page < size; ++p)
    out.push_back({"page " + std::to_string(p + 1) + " zeroed", [p, page](const std::string& f, const std::string& o) {
                     std::string b = o;
                     std::memset(b.data() + p * page, 0, std::min(page, b.size() - p * page));
                     spill(f, b);
                   }});
  out.push_back({"a foreign file", [](const std::string& f, const std::string&) {
                   spill(f, "This is not a store at all, only some text.\n" + std::string(5000, 'z'));
                 }});
  // A sound SQLite file with a table named items, as the item stores have, but with other columns.
  // Being a database with a familiar table name must not be enough to be read as a store.
  out.push_back({"a database of another kind", [](const std::string& f, const std::string&) {
                   fs::remove(f);
                   sqlite_db::Db db;
                   sqlite_db::open(f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db);
                   sqlite_db::exec(db.get(), "CREATE TABLE items(id INTEGER PRIMARY KEY, name TEXT);"
                                             "INSERT INTO items(name) VALUES('not ours')");
                 }});
  out.push_back({"a directory", [](const std::string& f, const std::string&) {
                   fs::remove(f);
                   fs::create_directory(f);
                 }});
  // A schema that still parses but means something else: a rowid alias that
  // is no longer one.
  out.push_back(sql_damage("a changed schema", "PRAGMA writable_schema = ON;"
                           "UPDATE sqlite_master SET sql = replace(sql, 'INTEGER PRIMARY KEY', 'INTEGERAPRIMARY KEY');"));
  return out;
}

class DamageTable : public ::testing::Test {
 protected:
  void SetUp() override { host_log_capture(&log_); }
  void TearDown() override {
    // Ends the capture first, because log_ is a member of this object and must not be written to
    // once the test is over.
    host_log_capture(nullptr);
    host_libraries_end();
  }

  // Runs every damage over the store's file (and the kind's own rows gone);
  // each read fails or gives the original.
  void run(const StoreKind& kind, const std::string& file, const std::vector<Damage>& own = {}) {
    kind.make(file);
    // An ASSERT that fails inside make returns from make only. Without this check the damages
    // would be run over a half-made file.
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    std::string expected;
    // The expected text comes from the reader itself on the undamaged file, so the later
    // comparison is between two runs of the same reader, and a reader that fails on a good file
    // stops the test here.
    ASSERT_TRUE(kind.read(file, &expected)) << kind.name;
    const std::string original = slurp(file);
    int failed_reads = 0, whole_reads = 0;
    std::vector<Damage> all = damages(original);
    all.insert(all.end(), own.begin(), own.end());
    for (const Damage& d : all) {
      // remove_all and not remove, since the damage before may have left a directory here. The
      // journal goes too: SQLite would play a leftover one back into the new file and change the
      // damage being tested.
      fs::remove_all(file);
      fs::remove(file + "-journal");
      d.apply(file, original);
      // Comes after the damage and before the read, so that a kind which reaches its file through
      // a library, as the catalog does, starts afresh on the damaged file.
      host_libraries_end();
      std::string got;
      bool read = kind.read(file, &got);
      if (read) {
        // Compared as a plain truth value, so a mismatch does not print kilobytes of binary data.
        // EXPECT lets the remaining damages run. Reading back whole is allowed, since a flipped
        // byte may lie in space the store does not use.
        EXPECT_TRUE(got == expected) << kind.name << ": " << d.what << " read back as different data";
        ++whole_reads;
      } else {
        ++failed_reads;
      }
    }
    fs::remove_all(file);
    // For information only: the test passes or fails on the comparisons above, not on these
    // counts.
    std::printf("%s: %d damaged files answered an error, %d read back whole\n", kind.name, failed_reads,
                whole_reads);
  }

  testing_support::TempLibraries libraries_{"damage"};
  std::string log_;
};

TEST_F(DamageTable, ItemStore) {
  // With a row gone the original text can no longer be produced, so these two must answer an
  // error. The last row is the harder case, as no later row follows the gap.
  run({"item store", make_item_store, read_item_store}, (libraries_.root() / "store.yis").string(),
      {sql_damage("a member's row gone", "DELETE FROM items WHERE name = 'member4'"),
       sql_damage("the last member's row gone", "DELETE FROM items WHERE id = (SELECT max(id) FROM items)")});
}

// A store written before directories counted their items: a root with three
// members and a directory holding two, each row with the checksum of then.
const char* const kUncountedColumns =
    "parent, name, number, kind, entry_type, label, info, data, size, use_count, created, modified";

void make_uncounted_store(const std::string& file) {
  sqlite_db::Db db;
  ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db), SQLITE_OK);
  ASSERT_TRUE(sqlite_db::exec(
      db.get(),
      "CREATE TABLE store(flags INTEGER NOT NULL); INSERT INTO store(flags) VALUES(0);"
      "CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL COLLATE NOCASE,"
      " number INTEGER NOT NULL, kind INTEGER NOT NULL, entry_type INTEGER NOT NULL,"
      " label BLOB NOT NULL, info BLOB NOT NULL, data BLOB NOT NULL, size INTEGER NOT NULL,"
      " use_count INTEGER NOT NULL, created REAL NOT NULL, modified REAL NOT NULL, crc INTEGER);"
      "CREATE UNIQUE INDEX items_name ON items(parent, name, number);"
      "CREATE INDEX items_parent ON items(parent);"));
  // Must come before the rows are inserted: the insert trigger is what fills crc, which the INSERT
  // below does not name.
  ASSERT_TRUE(sqlite_db::exec(db.get(), sqlite_db::checksum_triggers("items", kUncountedColumns).c_str()));
  // The parents rely on ids being handed out in order in an empty table: the root gets 1, a 2, b
  // 3, dir 4, c 5 and d 6. Hence parent 1 for the root's children and 4 for those of dir. The
  // bytes 616263 are "abc", which matches the size 3.
  const std::string rows =
      "INSERT INTO items(parent, name, number, kind, entry_type, label, info, data, size, use_count, created,"
      " modified) VALUES(NULL, '\\', 1, " + std::to_string(is_kind::directory) + ", 0, '', '', x'', 0, 0, 0, 0),"
      "(1, 'a', 1, " + std::to_string(is_kind::member) + ", 1, 'first', '', x'616263', 3, 0, 0, 0),"
      "(1, 'b', 1, " + std::to_string(is_kind::member) + ", 1, '', '', x'', 0, 0, 0, 0),"
      "(1, 'dir', 1, " + std::to_string(is_kind::directory) + ", 0, '', '', x'', 0, 0, 0, 0),"
      "(4, 'c', 1, " + std::to_string(is_kind::member) + ", 1, '', '', x'', 0, 0, 0, 0),"
      "(4, 'd', 1, " + std::to_string(is_kind::member) + ", 1, '', '', x'', 0, 0, 0, 0);";
  ASSERT_TRUE(sqlite_db::exec(db.get(), rows.c_str()));
  // Version 2 marks the file as the older form. The test with a damaged row reads this number back
  // to see that the file was not converted.
  ASSERT_TRUE(sqlite_db::set_application_id(db.get(), 0x59495331) && sqlite_db::set_user_version(db.get(), 2));
}

// Every item under the root, by path, through the listings.
std::string listed(StoreDb& db, int64_t directory, Status* status) {
  std::string out;
  ItemRow row;
  for (int64_t after = 0;;) {
    *status = db.next_child(directory, after, &row);
    if (status_is(*status, is_st::end)) return out;
    if (failed(*status)) return out;
    after = row.id;
    // The recursive call shares status, so an error inside a directory also stops the listing
    // above it. The text read so far is kept: with c missing the root's listing still gives "a b
    // dir(d ) ", and the status tells that it is incomplete.
    out += row.name + (row.kind == is_kind::directory ? "(" + listed(db, row.id, status) + ")" : "") + " ";
    if (failed(*status)) return out;
  }
}

TEST_F(DamageTable, AStoreOfTheVersionBeforeCountsIsBroughtUpToDateWhenOpenedForWriting) {
  const std::string file = (libraries_.root() / "old.yis").string();
  make_uncounted_store(file);
  ASSERT_FALSE(HasFatalFailure());
  std::unique_ptr<StoreDb> db;
  // Read only, it cannot be brought up to date: refused, saying so, and left as it was.
  EXPECT_EQ(StoreDb::open(file, false, false, &db), is_st::io_failed);
  EXPECT_NE(log_.find("was written by an earlier version"), std::string::npos) << log_;
  ASSERT_EQ(StoreDb::open(file, false, true, &db), 0);
  Status s = 0;
  EXPECT_EQ(listed(*db, StoreDb::kRoot, &s), "a b dir(c d ) ");
  EXPECT_TRUE(status_is(s, is_st::end));
  // Bringing the store up to date must keep the contents, so the data and label of one member are
  // checked and not just the names.
  ItemRow a;
  ASSERT_EQ(db->find(StoreDb::kRoot, "a", 0, true, &a), 0);
  EXPECT_EQ(std::string(a.data.begin(), a.data.end()), "abc");
  EXPECT_EQ(a.label, "first");
  db.reset();
  // Brought up to date, the store notices a row gone as a new one does.
  ASSERT_EQ(StoreDb::open(file, false, false, &db), 0);
  db.reset();
  // Deletes the row through plain SQLite, past the store's own code, so dir's count is not
  // adjusted to match.
  sqlite_db::Db raw;
  ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE, &raw), SQLITE_OK);
  ASSERT_TRUE(sqlite_db::exec(raw.get(), "DELETE FROM items WHERE name = 'c'"));
  raw.reset();
  // Opening still succeeds, as the missing row is noticed only when the directory holding it is
  // read. Both the listing and subtree then have to report it.
  ASSERT_EQ(StoreDb::open(file, false, false, &db), 0);
  EXPECT_EQ(listed(*db, StoreDb::kRoot, &s), "a b dir(d ) ");
  EXPECT_EQ(s, st::stream_unreadable);
  std::vector<ItemRow> rows;
  EXPECT_EQ(db->subtree(StoreDb::kRoot, &rows), st::stream_unreadable);
}

TEST_F(DamageTable, AStoreOfTheVersionBeforeCountsWithADamagedRowIsNotBroughtUpToDate) {
  const std::string file = (libraries_.root() / "old.yis").string();
  make_uncounted_store(file);
  ASSERT_FALSE(HasFatalFailure());
  {
    // The block closes this handle before the store is opened below.
    sqlite_db::Db raw;
    ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE, &raw), SQLITE_OK);
    // Changed behind the checksum's back, as a tool without it would.
    ASSERT_TRUE(sqlite_db::exec(raw.get(), "DROP TRIGGER items_crc_insert; DROP TRIGGER items_crc_update;"
                                           "UPDATE items SET label = 'changed' WHERE name = 'a'"));
    // The triggers go back after the update, so the schema is as it was and the only thing wrong
    // is a's label, which no longer fits its stored checksum.
    ASSERT_TRUE(sqlite_db::exec(raw.get(), sqlite_db::checksum_triggers("items", kUncountedColumns).c_str()));
  }
  std::unique_ptr<StoreDb> db;
  EXPECT_EQ(StoreDb::open(file, false, true, &db), st::stream_unreadable);
  sqlite_db::Db raw;
  // Read only, so that looking at the version cannot change the file. It still being 2 shows that
  // the refused open left the old form in place.
  ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READONLY, &raw), SQLITE_OK);
  int version = 0;
  EXPECT_TRUE(sqlite_db::user_version(raw.get(), &version));
  EXPECT_EQ(version, 2);
}

TEST_F(DamageTable, Catalog) {
  fs::create_directories(libraries_.root() / "user");
  // Built from the library's path, the catalog name and the catalog extension, to arrive at the
  // file that make_catalog writes through the service.
  std::string file = libname::member_file(host_library_path("QUVUSER"), "DAMAGE", libname::type_extension("CATALOG"));
  // The two edits break the link between the tables from either side: first an entry is left
  // without its records, then records are left without their entry.
  run({"catalog", make_catalog, read_catalog}, file,
      {sql_damage("an entry's records gone", "DELETE FROM records WHERE entry = (SELECT min(entry) FROM entries)"),
       sql_damage("an entry gone", "DELETE FROM entries WHERE entry = (SELECT min(entry) FROM entries)")});
}

TEST_F(DamageTable, DataSet) {
  run({"data set", make_data_set, read_data_set}, (libraries_.root() / "set.yds").string(),
      {sql_damage("its first observation gone", "DELETE FROM observations WHERE number = 1"),
       sql_damage("its last observation gone", "DELETE FROM observations WHERE number = 400")});
}

TEST_F(DamageTable, Registry) {
  run({"registry", make_registry, read_registry}, (libraries_.root() / "registry.yrg").string());
}

// A file that cannot be read, or a directory in a store's place, is an error
// that says so, not a store that does not exist.
TEST_F(DamageTable, ADirectoryInAStoresPlaceIsAnErrorThatSaysSo) {
  const std::string file = (libraries_.root() / "store.yis").string();
  fs::create_directory(file);
  std::unique_ptr<StoreDb> db;
  EXPECT_EQ(StoreDb::open(file, false, false, &db), is_st::io_failed);
  EXPECT_NE(log_.find("cannot be opened: it is not a file."), std::string::npos) << log_;
  // With the directory gone the same path answers not_found, which shows that the two cases are
  // kept apart.
  fs::remove(file);
  EXPECT_EQ(StoreDb::open(file, false, false, &db), is_st::not_found);
}

// A link whose file is gone, where a store is looked for, is an error that
// says so, for the item stores and the registry alike: not a store that was
// never made, and nothing is made behind it.
TEST_F(DamageTable, ALinkToNothingInAStoresPlaceIsAnErrorThatSaysSo) {
  const fs::path gone = libraries_.root() / "gone";
  const std::string store = (libraries_.root() / "store.yis").string();
  const std::string registry = (libraries_.root() / "registry.yrg").string();
  fs::create_symlink(gone, store);
  fs::create_symlink(gone, registry);
  std::unique_ptr<StoreDb> items;
  EXPECT_EQ(StoreDb::open(store, false, false, &items), is_st::io_failed);
  // Asking for creation is the risky case: a plain create would follow the link and make the file
  // at its target. The check on gone below covers this for both kinds of store.
  EXPECT_EQ(StoreDb::open(store, true, true, &items), is_st::io_failed);
  std::unique_ptr<RegistryDb> keys;
  EXPECT_EQ(RegistryDb::open(registry, false, false, &keys), reg_st::io_failed);
  EXPECT_EQ(RegistryDb::open(registry, true, true, &keys), reg_st::io_failed);
  EXPECT_FALSE(fs::exists(gone));
  size_t told = 0;
  // Counts the messages in the log. Adding one to the position steps past the start of the last
  // match, so it is not found again. Four opens were refused, two per kind, and each has to say
  // why.
  for (size_t at = 0; (at = log_.find("it is a link to a file that does not exist.", at)) != std::string::npos; ++at)
    ++told;
  EXPECT_EQ(told, 4u) << log_;
}

TEST_F(DamageTable, AnUnreadableFileIsAnErrorThatSaysSo) {
  // The superuser can read a file whatever its mode, so the open would succeed and the test would
  // prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
  const std::string file = (libraries_.root() / "store.yis").string();
  std::unique_ptr<StoreDb> db;
  make_item_store(file);
  ::chmod(file.c_str(), 0);
  // Drops whatever was logged while the store was being made, so the message found below comes
  // from the refused open.
  log_.clear();
  EXPECT_EQ(StoreDb::open(file, false, false, &db), is_st::io_failed);
  EXPECT_NE(log_.find("cannot be opened: permission to read it is denied."), std::string::npos) << log_;
}
}  // namespace
