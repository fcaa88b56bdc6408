#include "host/stores/itemstore_db.h"

#include <sqlite3.h>

#include <ctime>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "host/core/faults.h"
#include "host/stores/itemstore.h"
#include "host/core/log.h"

namespace {
using sqlite_db::bind_blob;
using sqlite_db::bind_int;
using sqlite_db::bind_real;
using sqlite_db::bind_text;
using sqlite_db::column_blob;

constexpr int kApplicationId = 0x59495331;  // "YIS1": this host's item store
// 2: every row carries its checksum; 3: a directory's row keeps how many
// items it holds, so that a row gone from under it is noticed; 4: the last
// copy number given out for each name of a directory, so that a number is
// never given twice; 5: a member longer than one chunk keeps the rest of its
// bytes in chunks of its stream, so that it is written and read piece by piece;
// 6: a row inserted with its checksum is not checked again by the trigger (the
// writers compute it in the insert), so that it is computed once.
constexpr int kVersion = 6;
constexpr int kVersionCheckingInserts = 5;
constexpr int kVersionWithoutStreams = 4;
constexpr int kVersionWithoutCopies = 3;
constexpr int kVersionWithoutCounts = 2;
constexpr int kMaxDepth = 4096;  // levels of a path that a store may hold
constexpr int32_t kMostReserved = 256;  // rows of a window room is made for at once
constexpr double kUnixEpochFrom1960 = 315619200.0;

// The columns of ItemRow in the order read_row takes them.
#define ITEM_COLUMNS \
  "id, parent, name, number, kind, entry_type, label, info, size, use_count, created, modified, children"
// The columns a row's checksum covers (with its rowid, the id), and their check,
// the last column of every query that reads rows.
#define ITEM_CRC_COLUMNS \
  "parent, name, number, kind, entry_type, label, info, data, size, use_count, created, modified, children"
#define ITEM_CHECK(p)                                                                                           \
  "yol_check(" p "crc, " p "id, " p "parent, " p "name, " p "number, " p "kind, " p "entry_type, " p "label, " p \
  "info, " p "data, " p "size, " p "use_count, " p "created, " p "modified, " p "children)"

// The last copy number given out for a name of a directory, with its checksum.
#define COPIES_COLUMNS "parent, name, last"
#define COPIES_CHECK "yol_check(crc, rowid, parent, name, last)"

// The stream of a member longer than one chunk (item is null while the member
// is being written), and its chunks, with their checksums.
#define STREAMS_COLUMNS "item"
#define STREAMS_CHECK(p) "yol_check(" p "crc, " p "rowid, " p "item)"
#define CHUNKS_COLUMNS "stream, seq, data"
#define CHUNKS_CHECK(p) "yol_check(" p "crc, " p "rowid, " p "stream, " p "seq, " p "data)"
// A new item's row with its checksum (so that the trigger need not write it a
// second time): the columns of ITEM_CRC_COLUMNS but the count of items, given
// as values, and its row id ?13, the next after the highest (kNextId). The id
// is asked for first rather than selected inside the insert, which would make
// SQLite copy the selected row through a table of its own.
#define INSERT_ITEM(values)                                                                               \
  "INSERT INTO items(id, parent, name, number, kind, entry_type, label, info, data, size, use_count,"     \
  " created, modified, crc) VALUES(?13, " values ", yol_crc(?13, " values ", 0))"

// The items of a subtree (?1 and everything below it).
#define SUBTREE "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT i.id FROM items i JOIN sub ON i.parent = sub.id) "

// An item by name: copy ?3, or the lowest copy for ?3 = 0. The lower bound
// on the number lets the name index start at the copy asked for; without it
// the search walks every lower copy of the name (a directory's thousands of
// "_entry_" members made each lookup, and so each insertion, linear).
#define FIND_BY_NAME                                                                                      \
  " FROM items WHERE parent = ?1 AND name = ?2"                                                           \
  " AND number >= CASE WHEN ?3 = 0 THEN -2147483648 ELSE ?3 END"                                           \
  " AND (?3 = 0 OR number = ?3) ORDER BY number LIMIT 1"

const char* const kSql[] = {
    /* kGet */ "SELECT " ITEM_COLUMNS ", NULL, " ITEM_CHECK("") " FROM items WHERE id = ?1",
    /* kGetData */ "SELECT " ITEM_COLUMNS ", data, " ITEM_CHECK("") " FROM items WHERE id = ?1",
    /* kFind */ "SELECT " ITEM_COLUMNS ", NULL, " ITEM_CHECK("") FIND_BY_NAME,
    /* kFindData */ "SELECT " ITEM_COLUMNS ", data, " ITEM_CHECK("") FIND_BY_NAME,
    /* kHighest */ "SELECT max(number) FROM items WHERE parent = ?1 AND name = ?2",
    /* kNextChild */
    "SELECT " ITEM_COLUMNS ", CASE WHEN kind = 4 THEN"
    " (SELECT count(*) FROM items c WHERE c.parent = i.id) ELSE 0 END, " ITEM_CHECK("i.")
    " FROM items i WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT 1",
    /* kChildCount */
    "SELECT children, children = (SELECT count(*) FROM items c WHERE c.parent = p.id), " ITEM_CHECK("p.")
    " FROM items p WHERE id = ?1",
    /* kPath */
    "WITH RECURSIVE up(id, parent, name, number, depth, whole) AS ("
    " SELECT id, parent, name, number, 0, " ITEM_CHECK("") " FROM items WHERE id = ?1"
    " UNION ALL SELECT i.id, i.parent, i.name, i.number, up.depth + 1, " ITEM_CHECK("i.")
    " FROM items i JOIN up ON i.id = up.parent WHERE up.depth < ?2)"
    " SELECT id, parent, name, number, depth, whole FROM up ORDER BY depth DESC",
    /* kSubtree */
    "WITH RECURSIVE down(id, depth) AS (SELECT ?1, 0"
    " UNION SELECT i.id, down.depth + 1 FROM items i JOIN down ON i.parent = down.id"
    " WHERE down.depth < ?2)"
    " SELECT " ITEM_COLUMNS ", data, down.depth, " ITEM_CHECK("items.")
    " FROM items JOIN down USING (id) ORDER BY down.depth, id",
    /* kInsert */
    INSERT_ITEM("?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12"),
    /* kStoreKeep */
    INSERT_ITEM("?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?11, ?10, ?10")
    " ON CONFLICT(parent, name, number) DO UPDATE SET data = excluded.data, size = excluded.size,"
    " modified = excluded.modified WHERE kind = excluded.kind",
    /* kStoreReplace */
    INSERT_ITEM("?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?11, ?10, ?10")
    " ON CONFLICT(parent, name, number) DO UPDATE SET name = excluded.name,"
    " entry_type = excluded.entry_type, label = excluded.label, info = excluded.info,"
    " data = excluded.data, size = excluded.size, use_count = excluded.use_count,"
    " created = excluded.created,"
    " modified = excluded.modified WHERE kind = excluded.kind",
    /* kSetData */ "UPDATE items SET data = ?2, size = ?3, modified = ?4 WHERE id = ?1",
    /* kSetInfo */ "UPDATE items SET info = ?2, modified = ?3 WHERE id = ?1",
    /* kSetLabel */ "UPDATE items SET label = ?2, modified = ?3 WHERE id = ?1",
    /* kSetUseCount */ "UPDATE items SET use_count = ?2 WHERE id = ?1",
    /* kMove */ "UPDATE items SET parent = ?2, name = ?3, number = ?4, modified = ?5 WHERE id = ?1",
    /* kRemoveTree */
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT i.id FROM items i JOIN sub ON i.parent = sub.id)"
    " DELETE FROM items WHERE id IN sub",
    /* kRemoveChildren */
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT i.id FROM items i JOIN sub ON i.parent = sub.id)"
    " DELETE FROM items WHERE id IN sub AND id <> ?1",
    /* kSetFlags */ "UPDATE store SET flags = ?1",
    /* kCountChild */
    "UPDATE items SET children = children + ?2, crc = yol_crc(id, parent, name, number, kind, entry_type,"
    " label, info, data, size, use_count, created, modified, children + ?2) WHERE id = ?1",
    /* kUncountItem */
    "UPDATE items SET children = children - 1 WHERE id = (SELECT parent FROM items WHERE id = ?1)",
    /* kUncountChildren */ "UPDATE items SET children = 0 WHERE id = ?1",
    /* kNextNumber */
    "SELECT max(coalesce((SELECT max(number) FROM items WHERE parent = ?1 AND name = ?2), 0),"
    " coalesce((SELECT last * " COPIES_CHECK " FROM copies WHERE parent = ?1 AND name = ?2), 0)) + 1",
    /* kKeepNumber */
    "INSERT INTO copies(parent, name, last) VALUES(?1, ?2, ?3)"
    " ON CONFLICT(parent, name) DO UPDATE SET last = excluded.last",
    /* kForgetNumbers */
    "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION SELECT i.id FROM items i JOIN sub ON i.parent = sub.id)"
    " DELETE FROM copies WHERE parent IN sub",
    /* kNewStream */ "INSERT INTO streams(item) VALUES(NULL)",
    /* kPutChunk */
    "INSERT INTO chunks(rowid, stream, seq, data, crc) VALUES(?4, ?1, ?2, ?3, yol_crc(?4, ?1, ?2, ?3))",
    /* kStreamOf */ "SELECT id, " STREAMS_CHECK("") " FROM streams WHERE item = ?1",
    /* kGetChunk */
    "SELECT c.data, " CHUNKS_CHECK("c.") ", " STREAMS_CHECK("s.")
    " FROM chunks c JOIN streams s ON s.id = c.stream WHERE c.stream = ?1 AND c.seq = ?2 AND s.item = ?3",
    /* kAttachStream */ "UPDATE streams SET item = ?2 WHERE id = ?1",
    /* kDropChunks */ "DELETE FROM chunks WHERE stream = ?1",
    /* kDropStream */ "DELETE FROM streams WHERE id = ?1",
    /* kDropItemChunks */ "DELETE FROM chunks WHERE stream IN (SELECT id FROM streams WHERE item = ?1)",
    /* kDropItemStream */ "DELETE FROM streams WHERE item = ?1",
    /* kForgetChunks */ SUBTREE "DELETE FROM chunks WHERE stream IN (SELECT s.id FROM streams s WHERE s.item IN sub)",
    /* kForgetStreams */ SUBTREE "DELETE FROM streams WHERE item IN sub",
    /* kNextId */ "SELECT coalesce(max(id), 0) + 1 FROM items",
    /* kNextChunk */ "SELECT coalesce(max(rowid), 0) + 1 FROM chunks",
    /* kItemsFrom */
    "SELECT " ITEM_COLUMNS ", NULL, " ITEM_CHECK("") " FROM items WHERE parent = ?1 AND id >="
    " (SELECT id FROM items WHERE parent = ?1 AND name = ?2 AND number = ?3) ORDER BY id LIMIT ?4",
};
static_assert(sizeof kSql / sizeof kSql[0] == 40);

// The tables of a store; the last column, the count of a directory's items,
// is written as the upgrade of an older store adds it, so that both files
// carry the same schema.
#define ITEM_TABLE                                                                                        \
  "CREATE TABLE store(flags INTEGER NOT NULL);"                                                           \
  "INSERT INTO store(flags) VALUES(0);"                                                                   \
  "CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL COLLATE NOCASE,"         \
  " number INTEGER NOT NULL, kind INTEGER NOT NULL, entry_type INTEGER NOT NULL,"                         \
  " label BLOB NOT NULL, info BLOB NOT NULL, data BLOB NOT NULL, size INTEGER NOT NULL,"                  \
  " use_count INTEGER NOT NULL, created REAL NOT NULL, modified REAL NOT NULL, crc INTEGER"
#define ITEM_INDEXES                                                                                      \
  "CREATE UNIQUE INDEX items_name ON items(parent, name, number);"                                        \
  "CREATE INDEX items_parent ON items(parent);"
#define CHILDREN_COLUMN "children INTEGER NOT NULL DEFAULT 0"
// The columns the checksum of a store without counts covered.
#define ITEM_CRC_COLUMNS_2 \
  "parent, name, number, kind, entry_type, label, info, data, size, use_count, created, modified"

#define COPIES_TABLE                                                                                      \
  "CREATE TABLE copies(parent INTEGER NOT NULL, name TEXT NOT NULL COLLATE NOCASE, last INTEGER NOT NULL," \
  " crc INTEGER, PRIMARY KEY(parent, name));"

#define STREAMS_TABLES                                                                                    \
  "CREATE TABLE streams(id INTEGER PRIMARY KEY AUTOINCREMENT, item INTEGER UNIQUE, crc INTEGER);"          \
  "CREATE TABLE chunks(stream INTEGER NOT NULL, seq INTEGER NOT NULL, data BLOB NOT NULL, crc INTEGER,"    \
  " PRIMARY KEY(stream, seq));"

// The stream tables and their triggers; given: in the form in which a chunk
// inserted with its checksum is left as it is (else, as version 5 had them).
bool make_streams_tables(sqlite3* db, bool given) {
  const std::string chunks = given ? sqlite_db::checksum_triggers_given("chunks", CHUNKS_COLUMNS)
                                   : sqlite_db::checksum_triggers("chunks", CHUNKS_COLUMNS, true);
  return sqlite_db::exec(db, STREAMS_TABLES) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("streams", STREAMS_COLUMNS).c_str()) &&
         sqlite_db::exec(db, chunks.c_str());
}

// The copy-number table and its triggers, which an upgrade adds as they stand.
bool make_copies_table(sqlite3* db) {
  return sqlite_db::exec(db, COPIES_TABLE) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("copies", COPIES_COLUMNS).c_str());
}

// The same for a store of the version without copy numbers, which an upgrade reads.
bool make_store_tables_3(sqlite3* db) {
  return sqlite_db::exec(db, ITEM_TABLE ", " CHILDREN_COLUMN ");" ITEM_INDEXES) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("items", ITEM_CRC_COLUMNS).c_str());
}

// The same for a store of the version without streams, which an upgrade reads.
bool make_store_tables_4(sqlite3* db) { return make_store_tables_3(db) && make_copies_table(db); }

// The triggers that give the items their checksums; given: an item inserted
// with its checksum is not checked again (else, as version 5 had them: a row
// written with its checksum right is left as it is).
bool make_item_triggers(sqlite3* db, bool given) {
  const std::string items = given ? sqlite_db::checksum_triggers_given("items", ITEM_CRC_COLUMNS)
                                  : sqlite_db::checksum_triggers("items", ITEM_CRC_COLUMNS, true);
  return sqlite_db::exec(db, items.c_str());
}

// The tables and triggers of a new store.
bool make_store_tables(sqlite3* db) {
  return sqlite_db::exec(db, ITEM_TABLE ", " CHILDREN_COLUMN ");" ITEM_INDEXES) && make_item_triggers(db, true) &&
         make_copies_table(db) && make_streams_tables(db, true);
}

// The same for a store of the version whose triggers check inserts, which an upgrade reads.
bool make_store_tables_5(sqlite3* db) {
  return sqlite_db::exec(db, ITEM_TABLE ", " CHILDREN_COLUMN ");" ITEM_INDEXES) && make_item_triggers(db, false) &&
         make_copies_table(db) && make_streams_tables(db, false);
}

// The same for a store of the version without counts, which an upgrade reads.
bool make_store_tables_2(sqlite3* db) {
  return sqlite_db::exec(db, ITEM_TABLE ");" ITEM_INDEXES) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("items", ITEM_CRC_COLUMNS_2).c_str());
}

// A failed read: a row that does not match its checksum, or a damaged file,
// is unreadable; anything else is the database failing.
Status read_failure(int rc) { return sqlite_db::damaged(rc) ? st::stream_unreadable : is_st::io_failed; }

// A member's row holds all its bytes, or its first chunk when there are more.
bool first_bytes_fit(size_t held, int64_t size) {
  return static_cast<int64_t>(held) == size || (held == StoreDb::kChunk && size > StoreDb::kChunk);
}

// Binds ?2 to ?9 of an insert or store: the columns that both take from the row.
void bind_item(sqlite3_stmt* s, const ItemRow& row) {
  bind_text(s, 2, row.name);
  bind_int(s, 3, row.number);
  bind_int(s, 4, row.kind);
  bind_int(s, 5, row.entry_type);
  bind_blob(s, 6, row.label.data(), row.label.size());
  bind_blob(s, 7, row.info.data(), row.info.size());
  bind_blob(s, 8, row.data.data(), row.data.size());
  bind_int(s, 9, row.size);
}

// The first column of the one row a statement gives.
bool one_int(sqlite3_stmt* s, int64_t* out) {
  if (!s || sqlite3_step(s) != SQLITE_ROW) return false;
  *out = sqlite3_column_int64(s, 0);
  return true;
}

// A write that should have changed one item: is_st::not_found when it changed none.
Status changed_one(sqlite3* db, Status st) {
  return !failed(st) && sqlite3_changes(db) == 0 ? is_st::not_found : st;
}
}  // namespace

double itemstore_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(local.tm_gmtoff) + kUnixEpochFrom1960 +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

Status StoreDb::open(const std::string& file, bool create, bool writable, std::unique_ptr<StoreDb>* out) {
  int flags = SQLITE_OPEN_NOMUTEX | (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  if (create) flags |= SQLITE_OPEN_CREATE;
  sqlite_db::Db db;
  // A directory, a link to nothing or an unreadable file in the store's place
  // is not a store that does not exist, nor one to be made behind the link.
  const sqlite_db::FileProblem problem = sqlite_db::report_file_problem(file);
  if (problem == sqlite_db::FileProblem::missing && !create) return is_st::not_found;
  if (problem != sqlite_db::FileProblem::missing && problem != sqlite_db::FileProblem::none) return is_st::io_failed;
  int rc = sqlite_db::open(file, flags, &db);
  if (rc != SQLITE_OK) return is_st::io_failed;
  sqlite3_extended_result_codes(db.get(), 0);
  std::unique_ptr<StoreDb> store(new StoreDb(std::move(db)));
  store->writable_ = writable && !sqlite3_db_readonly(store->db_.get(), "main");
  // An existing file without tables is a store whose making failed (its first
  // transaction rolled back): it is made now, as a new file would be.
  Status s = store->prepare_schema(store->writable_);
  if (failed(s)) return s;
  *out = std::move(store);
  return 0;
}

// Checks that the file is an item store of this version; a new (empty) file
// gets the tables when create is set.
Status StoreDb::prepare_schema(bool create) {
  sqlite3* db = db_.get();
  int app = 0;
  if (!sqlite_db::application_id(db, &app)) return is_st::io_failed;
  if (app == 0) {
    if (!create) return is_st::io_failed;
    if (failed(begin_write())) return is_st::io_failed;
    // Looked at again under the write lock: another process may have made the
    // tables meanwhile. (A look that fails counts as 0.)
    int objects = 0;
    sqlite_db::application_id(db, &app);
    sqlite_db::query_int(db, "SELECT count(*) FROM sqlite_master", &objects);
    if (app != 0 || objects != 0) {
      end_write();
      return app == kApplicationId ? prepare_schema(false) : is_st::io_failed;
    }
    if (failed(make_schema())) spoiled_ = true;  // then end_write rolls back
    if (failed(end_write())) return is_st::io_failed;
  } else {
    int version = 0;
    if (app != kApplicationId || !sqlite_db::user_version(db, &version)) return is_st::io_failed;
    if (version == kVersionWithoutCounts) {
      Status s = add_counts();
      if (failed(s)) return s;
      version = kVersionWithoutCopies;
    }
    if (version == kVersionWithoutCopies) {
      Status s = add_copies();
      if (failed(s)) return s;
      version = kVersionWithoutStreams;
    }
    if (version == kVersionWithoutStreams) {
      Status s = add_streams();
      if (failed(s)) return s;
      version = kVersionCheckingInserts;
    }
    if (version == kVersionCheckingInserts) {
      Status s = add_given_checks();
      if (failed(s)) return s;
    } else if (version != kVersion) {
      return is_st::io_failed;
    }
    // A schema changed in the file could still be read, with other meanings.
    if (!sqlite_db::schema_is(db, make_store_tables)) return st::stream_unreadable;
  }
  int flags = 0;
  if (!sqlite_db::query_int(db, "SELECT flags FROM store", &flags)) return is_st::io_failed;
  flags_ = flags;
  return 0;
}

// A store of the version without counts gets them, once every row of it is
// found whole (a damaged row must not be given a good checksum). Only a store
// open for writing can be brought up to date; reading one is refused.
Status StoreDb::add_counts() {
  sqlite3* db = db_.get();
  Status s = begin_upgrade(kVersionWithoutCounts, make_store_tables_2);
  if (s != kUpgradeNow) return s;
  int broken = 0;
  const std::string check = sqlite_db::checksum_check(ITEM_CRC_COLUMNS_2, "");
  bool whole = sqlite_db::query_int(db, ("SELECT count(*) FROM items WHERE NOT " + check).c_str(), &broken) &&
               broken == 0;
  bool added = whole &&
               sqlite_db::exec(db, "DROP TRIGGER items_crc_insert; DROP TRIGGER items_crc_update;"
                                   "ALTER TABLE items ADD COLUMN " CHILDREN_COLUMN ";") &&
               sqlite_db::exec(db, sqlite_db::checksum_triggers("items", ITEM_CRC_COLUMNS).c_str()) &&
               // Every row is updated, so the trigger gives every row its new checksum.
               sqlite_db::exec(db, "UPDATE items SET children = (SELECT count(*) FROM items c WHERE c.parent = items.id)") &&
               sqlite_db::set_user_version(db, kVersionWithoutCopies);
  if (!added) spoiled_ = true;  // then end_write rolls back
  s = end_write();
  if (!whole) return st::stream_unreadable;
  return failed(s) ? is_st::io_failed : 0;
}

// Only a store open for writing can be brought up to date; reading an older
// one is refused, saying so. kUpgradeNow: the write transaction is open and
// the store still holds version `from`; anything else is the answer.
Status StoreDb::begin_upgrade(int from, sqlite_db::SchemaMaker schema) {
  sqlite3* db = db_.get();
  if (!sqlite_db::schema_is(db, schema)) return st::stream_unreadable;
  if (!writable_) {
    host_log_error("The item store \"" + std::string(sqlite3_db_filename(db, "main")) +
                   "\" was written by an earlier version and cannot be read until it is opened once for writing,"
                   " which brings it up to date.");
    return is_st::io_failed;
  }
  if (failed(begin_write())) return is_st::io_failed;
  int version = 0;
  // Looked at again under the write lock: another process may have done it meanwhile.
  if (!sqlite_db::user_version(db, &version) || version != from) {
    end_write();
    return version > from && version <= kVersion ? 0 : is_st::io_failed;
  }
  return kUpgradeNow;
}

// A store of the version without copy numbers gets their table, empty: the
// numbers its items hold are the highest given out that it can know of, and a
// new copy is numbered above both.
Status StoreDb::add_copies() {
  sqlite3* db = db_.get();
  Status s = begin_upgrade(kVersionWithoutCopies, make_store_tables_3);
  if (s != kUpgradeNow) return s;
  if (!make_copies_table(db) || !sqlite_db::set_user_version(db, kVersionWithoutStreams)) spoiled_ = true;
  s = end_write();
  return failed(s) ? is_st::io_failed : 0;
}

// A store of the version without streams gets their tables, empty: each of
// its members holds all its bytes in its own row, which reads as it did. Its
// items' triggers take the form that leaves a row written with its checksum
// as it is; the checksums themselves are the same.
Status StoreDb::add_streams() {
  sqlite3* db = db_.get();
  Status s = begin_upgrade(kVersionWithoutStreams, make_store_tables_4);
  if (s != kUpgradeNow) return s;
  const bool done = sqlite_db::exec(db, "DROP TRIGGER items_crc_insert; DROP TRIGGER items_crc_update;") &&
                    make_item_triggers(db, false) && make_streams_tables(db, false) &&
                    sqlite_db::set_user_version(db, kVersionCheckingInserts);
  if (!done) spoiled_ = true;
  s = end_write();
  return failed(s) ? is_st::io_failed : 0;
}

// A store of version 5 gets the triggers that leave an inserted checksum
// unchecked; its rows and checksums stay as they are.
Status StoreDb::add_given_checks() {
  sqlite3* db = db_.get();
  Status s = begin_upgrade(kVersionCheckingInserts, make_store_tables_5);
  if (s != kUpgradeNow) return s;
  const bool done = sqlite_db::exec(db, "DROP TRIGGER items_crc_insert; DROP TRIGGER items_crc_update;"
                                        "DROP TRIGGER chunks_crc_insert; DROP TRIGGER chunks_crc_update;") &&
                    make_item_triggers(db, true) &&
                    sqlite_db::exec(db, sqlite_db::checksum_triggers_given("chunks", CHUNKS_COLUMNS).c_str()) &&
                    sqlite_db::set_user_version(db, kVersion);
  if (!done) spoiled_ = true;
  s = end_write();
  return failed(s) ? is_st::io_failed : 0;
}

// The tables, marks and root of a new store (inside the write transaction).
Status StoreDb::make_schema() {
  sqlite3* db = db_.get();
  if (!make_store_tables(db) || !sqlite_db::set_application_id(db, kApplicationId) ||
      !sqlite_db::set_user_version(db, kVersion))
    return is_st::io_failed;
  ItemRow root;
  root.name = "\\";
  root.kind = is_kind::directory;
  root.entry_type = is_entry::directory;
  root.created = root.modified = itemstore_now();
  int64_t id = 0;
  Status s = insert(root, &id);
  return !failed(s) && id != kRoot ? is_st::io_failed : s;
}

sqlite_db::StmtUse StoreDb::use(Sql which, int64_t first) {
  sqlite_db::Stmt& s = statements_[which];
  if (!s) sqlite_db::prepare(db_.get(), kSql[which], &s, true);
  if (s) bind_int(s.get(), 1, first);
  return sqlite_db::StmtUse(s.get());
}

sqlite_db::StmtUse StoreDb::walk(Sql which, int64_t id) {
  sqlite_db::StmtUse s = use(which, id);
  if (s) bind_int(s, 2, kMaxDepth);
  return s;
}

Status StoreDb::begin_read() {
  if (++read_depth_ == 1 && depth_ == 0) open_read();
  return 0;
}

void StoreDb::end_read() {
  if (read_depth_ > 0 && --read_depth_ == 0) close_read();
}

void StoreDb::open_read() {
  read_.emplace(db_.get(), false);
  // Without the transaction each read takes the lock on its own, as before.
  if (!read_->started()) read_.reset();
}

void StoreDb::close_read() {
  if (read_) read_->commit();  // it wrote nothing: the commit only lets the lock go
  read_.reset();
  path_of_ = 0;
  kept_path_.clear();
}

Status StoreDb::begin_write() {
  if (!writable_) return is_st::access;
  if (depth_ == 0) {
    close_read();
    write_.emplace(db_.get(), true);
    int rc = write_->begin_result();
    if (rc != SQLITE_OK) {
      write_.reset();
      return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? is_st::in_use : is_st::io_failed;
    }
    spoiled_ = false;
  }
  ++depth_;
  return 0;
}

Status StoreDb::probe_holder() {
  if (depth_ > 0) return 0;
  if (!writable_) return is_st::access;
  // The probe is a transaction of its own: a read hold's is ended first.
  const bool reading = read_.has_value();
  close_read();
  sqlite3_busy_timeout(db_.get(), 0);
  int rc = 0;
  {
    sqlite_db::Transaction probe(db_.get(), true);
    rc = probe.begin_result();
  }  // rolled back: nothing was written
  sqlite3_busy_timeout(db_.get(), sqlite_db::kBusyMillis);
  if (reading) open_read();
  if (rc == SQLITE_OK) return 0;
  return rc == SQLITE_BUSY || rc == SQLITE_LOCKED ? is_st::in_use : is_st::io_failed;
}

Status StoreDb::end_write() {
  if (depth_ <= 0) return is_st::bad_request;
  if (depth_ == 1 && !spoiled_) write_counts();
  if (--depth_ > 0) return 0;
  counts_.clear();
  next_id_ = 0;
  bool committed = !spoiled_ && !faults::next_fails(faults::Site::store_write) && write_->commit();
  write_.reset();  // rolls back what a failed write or commit left open
  spoiled_ = false;
  if (read_depth_ > 0) open_read();
  return committed ? 0 : is_st::io_failed;
}

Status StoreDb::write_step(sqlite3_stmt* s) {
  if (!s || depth_ == 0 || spoiled_) return is_st::io_failed;
  int rc = faults::next_fails(faults::Site::store_write) ? SQLITE_IOERR : sqlite3_step(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return 0;
  // Any other failed write leaves the transaction for a rollback at its end;
  // SQLite may already have rolled it back, and nothing more may be written in it.
  // A broken constraint undoes only its own statement.
  if (rc == SQLITE_CONSTRAINT) return is_st::wrong_kind;
  spoiled_ = true;
  return is_st::io_failed;
}

Status StoreDb::set_flags(int32_t flags) {
  Status st = write_step(use(kSetFlags, flags));
  if (!failed(st)) flags_ = flags;
  return st;
}

// Takes the current row into *row, checking every length against what a store
// keeps: a row that does not fit is damaged.
Status StoreDb::read_row(sqlite3_stmt* s, bool with_data, ItemRow* row) {
  row->id = sqlite3_column_int64(s, 0);
  row->parent = sqlite3_column_type(s, 1) == SQLITE_NULL ? 0 : sqlite3_column_int64(s, 1);
  row->name = column_blob(s, 2);
  int64_t number = sqlite3_column_int64(s, 3);
  row->kind = sqlite3_column_int(s, 4);
  row->entry_type = sqlite3_column_int(s, 5);
  row->label = column_blob(s, 6);
  row->info = column_blob(s, 7);
  row->size = sqlite3_column_int64(s, 8);
  int64_t use_count = sqlite3_column_int64(s, 9);
  row->created = sqlite3_column_double(s, 10);
  row->modified = sqlite3_column_double(s, 11);
  int64_t children = sqlite3_column_int64(s, 12);
  row->data.clear();
  row->count = 0;
  if (with_data) {
    column_blob(s, 13, &row->data);
  } else if (sqlite3_column_type(s, 13) == SQLITE_INTEGER) {
    int64_t count = sqlite3_column_int64(s, 13);
    if (count < 0 || count > INT32_MAX) return st::stream_unreadable;
    row->count = static_cast<int32_t>(count);
  }
  bool root = row->parent == 0;
  bool kind_ok = row->kind == is_kind::directory || row->kind == is_kind::member || row->kind == is_kind::link;
  if (!kind_ok || number < 1 || number > INT32_MAX || use_count < INT32_MIN || use_count > INT32_MAX ||
      row->size < 0 || row->size > kIsMaxMember || row->info.size() > static_cast<size_t>(kIsMaxInfo) ||
      row->label.size() > static_cast<size_t>(kIsMaxLabel) || row->name.size() > static_cast<size_t>(kIsMaxName) ||
      (!root && row->name.empty()) || (root && row->id != kRoot) || children < 0 || children > INT32_MAX ||
      (children != 0 && row->kind != is_kind::directory) ||
      (with_data && !first_bytes_fit(row->data.size(), row->size)))
    return st::stream_unreadable;
  row->number = static_cast<int32_t>(number);
  row->use_count = static_cast<int32_t>(use_count);
  row->children = static_cast<int32_t>(children);
  return 0;
}

Status StoreDb::one_row(sqlite3_stmt* s, bool with_data, ItemRow* row) {
  if (!s) return is_st::io_failed;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return is_st::not_found;
  if (rc != SQLITE_ROW) return read_failure(rc);
  return read_row(s, with_data, row);
}

Status StoreDb::get(int64_t id, bool with_data, ItemRow* row) {
  return one_row(use(with_data ? kGetData : kGet, id), with_data, row);
}

Status StoreDb::find(int64_t parent, std::string_view name, int32_t number, bool with_data, ItemRow* row) {
  sqlite_db::StmtUse s = use(with_data ? kFindData : kFind, parent);
  if (!s) return is_st::io_failed;
  bind_text(s, 2, name);
  bind_int(s, 3, number);
  return one_row(s, with_data, row);
}

Status StoreDb::items_from(int64_t parent, std::string_view name, int32_t number, int32_t most,
                           std::vector<ItemRow>* rows) {
  rows->clear();
  rows->reserve(size_t(std::min(most, kMostReserved)));
  sqlite_db::StmtUse s = use(kItemsFrom, parent);
  if (!s) return is_st::io_failed;
  bind_text(s, 2, name);
  bind_int(s, 3, number);
  bind_int(s, 4, most);
  for (;;) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return 0;
    if (rc != SQLITE_ROW) return read_failure(rc);
    ItemRow row;
    if (Status st = read_row(s, false, &row); failed(st)) return st;
    rows->push_back(std::move(row));
  }
}

Status StoreDb::next_number(int64_t parent, std::string_view name, int32_t* number) {
  sqlite_db::StmtUse s = use(kNextNumber, parent);
  if (!s) return is_st::io_failed;
  bind_text(s, 2, name);
  int rc = sqlite3_step(s);
  if (rc != SQLITE_ROW) return read_failure(rc);
  const int64_t n = sqlite3_column_int64(s, 0);
  if (n < 1) return st::stream_unreadable;
  if (n > INT32_MAX) return is_st::too_long;
  sqlite_db::StmtUse keep = use(kKeepNumber, parent);
  if (!keep) return is_st::io_failed;
  bind_text(keep, 2, name);
  bind_int(keep, 3, n);
  Status st = write_step(keep);
  if (failed(st)) return st;
  *number = static_cast<int32_t>(n);
  return 0;
}

Status StoreDb::highest_number(int64_t parent, std::string_view name, int32_t* number) {
  sqlite_db::StmtUse s = use(kHighest, parent);
  if (!s) return is_st::io_failed;
  bind_text(s, 2, name);
  int64_t n = 0;
  if (!one_int(s, &n)) return is_st::io_failed;
  if (n < 0 || n > INT32_MAX) return st::stream_unreadable;
  *number = static_cast<int32_t>(n);
  return 0;
}

Status StoreDb::next_child(int64_t parent, int64_t after, ItemRow* row) {
  sqlite_db::StmtUse s = use(kNextChild, parent);
  if (!s) return is_st::io_failed;
  bind_int(s, 2, after);
  Status st = one_row(s, false, row);
  if (!status_is(st, is_st::not_found)) return st;
  // At the end of the listing: the directory must hold as many items as its row counts.
  int32_t count = 0;
  st = child_count(parent, &count);
  return failed(st) ? st : is_st::end;
}

Status StoreDb::child_count(int64_t id, int32_t* count) {
  if (!counts_.empty() && failed(write_counts())) return is_st::io_failed;
  sqlite_db::StmtUse s = use(kChildCount, id);
  if (!s) return is_st::io_failed;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return is_st::not_found;
  if (rc != SQLITE_ROW) return read_failure(rc);
  // A row gone from the directory leaves its count higher than what it holds.
  int64_t n = sqlite3_column_int64(s, 0);
  if (sqlite3_column_int(s, 1) != 1 || n < 0 || n > INT32_MAX) return st::stream_unreadable;
  *count = static_cast<int32_t>(n);
  return 0;
}

Status StoreDb::path(int64_t id, std::string* out) {
  sqlite_db::StmtUse s = walk(kPath, id);
  if (!s) return is_st::io_failed;
  out->clear();
  int rc;
  bool reached_root = false;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
      reached_root = sqlite3_column_int64(s, 0) == kRoot;
      continue;
    }
    out->push_back('\\');
    *out += column_blob(s, 2);
    int64_t number = sqlite3_column_int64(s, 3);
    if (number != 1) *out += "#" + std::to_string(number);
  }
  if (rc != SQLITE_DONE) return read_failure(rc);
  if (!reached_root) return st::stream_unreadable;  // a broken or endless chain of parents
  if (out->empty()) *out = "\\";
  return 0;
}

Status StoreDb::row_path(const ItemRow& row, std::string* out) {
  if (!read_ || depth_ > 0 || row.parent == 0) return path(row.id, out);
  if (path_of_ != row.parent) {
    path_of_ = 0;
    Status s = path(row.parent, &kept_path_);
    if (failed(s)) return s;
    path_of_ = row.parent;
  }
  *out = kept_path_;
  if (out->size() > 1) out->push_back('\\');
  *out += row.name;
  if (row.number != 1) *out += "#" + std::to_string(row.number);
  return 0;
}

Status StoreDb::contains(int64_t ancestor, int64_t item, bool* inside) {
  sqlite_db::StmtUse s = walk(kPath, item);
  if (!s) return is_st::io_failed;
  *inside = false;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    if (sqlite3_column_int64(s, 0) == ancestor) *inside = true;
  return rc == SQLITE_DONE ? 0 : read_failure(rc);
}

Status StoreDb::subtree(int64_t id, std::vector<ItemRow>* rows) {
  if (!counts_.empty() && failed(write_counts())) return is_st::io_failed;
  sqlite_db::StmtUse s = walk(kSubtree, id);
  if (!s) return is_st::io_failed;
  rows->clear();
  std::unordered_set<int64_t> seen;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    rows->emplace_back();
    Status st = read_row(s, true, &rows->back());
    if (failed(st)) return st;
    // An item met twice, or a tree deeper than a store holds: parents in a circle.
    if (!seen.insert(rows->back().id).second || sqlite3_column_int(s, 14) >= kMaxDepth)
      return st::stream_unreadable;
  }
  if (rc != SQLITE_DONE) return read_failure(rc);
  return holds_all(*rows) ? 0 : st::stream_unreadable;
}

Status StoreDb::next_id(int64_t* id) {
  // Asked once per write transaction; every item made in it goes through here.
  if (next_id_ == 0 && !one_int(use(kNextId, 0), &next_id_)) return is_st::io_failed;
  *id = next_id_++;
  return 0;
}

Status StoreDb::insert(const ItemRow& row, int64_t* id) {
  int64_t made = 0;
  Status st = next_id(&made);
  if (failed(st)) return st;
  sqlite_db::StmtUse s = use(kInsert, row.parent);
  if (!s) return is_st::io_failed;
  bind_int(s, 13, made);
  if (row.parent == 0) sqlite_db::bind_null(s, 1);  // the root
  bind_item(s, row);
  bind_int(s, 10, row.use_count);
  bind_real(s, 11, row.created);
  bind_real(s, 12, row.modified);
  st = write_step(s);
  if (failed(st)) return st;
  *id = made;
  return row.parent == 0 ? 0 : count_children(row.parent, 1);
}

Status StoreDb::count_children(int64_t directory, int64_t change) {
  if (depth_ == 0 || spoiled_) return is_st::io_failed;
  counts_[directory] += change;
  return 0;
}

Status StoreDb::write_counts() {
  Status st = 0;
  for (const auto& [directory, change] : counts_) {
    if (change == 0) continue;
    sqlite_db::StmtUse s = use(kCountChild, directory);
    if (!s) return is_st::io_failed;
    bind_int(s, 2, change);
    // A directory gone while items were added to it: nothing of it may stay.
    st = changed_one(db_.get(), write_step(s));
    if (failed(st)) break;
  }
  counts_.clear();
  if (failed(st)) spoiled_ = true;
  return st;
}

Status StoreDb::store_data(const ItemRow& row, bool replace_attributes, int64_t* id, bool* inserted) {
  int64_t next = 0;
  Status st = next_id(&next);
  if (failed(st)) return st;
  sqlite_db::StmtUse s = use(replace_attributes ? kStoreReplace : kStoreKeep, row.parent);
  if (!s) return is_st::io_failed;
  bind_int(s, 13, next);
  bind_item(s, row);
  bind_real(s, 10, itemstore_now());
  bind_int(s, 11, row.use_count);
  // An update of an existing item leaves the last inserted row alone.
  sqlite3_set_last_insert_rowid(db_.get(), 0);
  st = write_step(s);
  if (failed(st)) return st;
  if (sqlite3_changes(db_.get()) == 0) return is_st::wrong_kind;
  const int64_t made = sqlite3_last_insert_rowid(db_.get());
  if (inserted) *inserted = made != 0;
  if (made != 0) {
    if (id) *id = made;
    return count_children(row.parent, 1);
  }
  if (!id) return 0;
  ItemRow stored;
  st = find(row.parent, row.name, row.number, false, &stored);
  if (!failed(st)) *id = stored.id;
  return st;
}

Status StoreDb::set_data(int64_t id, const std::vector<uint8_t>& data) {
  sqlite_db::StmtUse s = use(kSetData, id);
  if (!s) return is_st::io_failed;
  bind_blob(s, 2, data.data(), data.size());
  bind_int(s, 3, static_cast<int64_t>(data.size()));
  bind_real(s, 4, itemstore_now());
  return changed_one(db_.get(), write_step(s));
}

Status StoreDb::set_bytes(Sql which, int64_t id, std::string_view bytes) {
  sqlite_db::StmtUse s = use(which, id);
  if (!s) return is_st::io_failed;
  bind_blob(s, 2, bytes.data(), bytes.size());
  bind_real(s, 3, itemstore_now());
  return changed_one(db_.get(), write_step(s));
}

Status StoreDb::set_info(int64_t id, std::string_view info) { return set_bytes(kSetInfo, id, info); }

Status StoreDb::set_label(int64_t id, std::string_view label) { return set_bytes(kSetLabel, id, label); }

Status StoreDb::set_use_count(int64_t id, int32_t count) {
  sqlite_db::StmtUse s = use(kSetUseCount, id);
  if (!s) return is_st::io_failed;
  bind_int(s, 2, count);
  return changed_one(db_.get(), write_step(s));
}

Status StoreDb::move(int64_t id, int64_t parent, std::string_view name, int32_t number) {
  if (failed(write_counts())) return is_st::io_failed;
  Status counted = changed_one(db_.get(), write_step(use(kUncountItem, id)));
  if (failed(counted) || failed(counted = count_children(parent, 1))) return counted;
  sqlite_db::StmtUse s = use(kMove, id);
  if (!s) return is_st::io_failed;
  bind_int(s, 2, parent);
  bind_text(s, 3, name);
  bind_int(s, 4, number);
  bind_real(s, 5, itemstore_now());
  return changed_one(db_.get(), write_step(s));
}

// The copy numbers kept for the names inside a removed directory go with it:
// a directory made in its place (or given its row id again) starts afresh.
Status StoreDb::remove_tree(int64_t id) {
  if (failed(write_counts())) return is_st::io_failed;
  Status st = write_step(use(kUncountItem, id));
  if (!failed(st)) st = forget_below(id);
  return failed(st) ? st : write_step(use(kRemoveTree, id));
}

Status StoreDb::forget_below(int64_t id) {
  Status st = write_step(use(kForgetNumbers, id));
  if (!failed(st)) st = write_step(use(kForgetChunks, id));
  return failed(st) ? st : write_step(use(kForgetStreams, id));
}

Status StoreDb::remove_children(int64_t id) {
  if (failed(write_counts())) return is_st::io_failed;
  Status st = forget_below(id);
  if (!failed(st)) st = write_step(use(kRemoveChildren, id));
  return failed(st) ? st : write_step(use(kUncountChildren, id));
}

// Each directory among the rows of a subtree holds as many of them as its row
// counts (the subtree's own item aside, all its items are there).
bool StoreDb::holds_all(const std::vector<ItemRow>& rows) {
  std::unordered_map<int64_t, int32_t> held;
  for (size_t i = 1; i < rows.size(); ++i) ++held[rows[i].parent];
  for (const ItemRow& r : rows) {
    auto it = held.find(r.id);
    if (r.children != (it == held.end() ? 0 : it->second)) return false;
  }
  return true;
}

Status itemstore_settle_file(const std::string& file) {
  sqlite_db::Db db;
  // Reading takes the shared lock, which first rolls back what an interrupted
  // writer left in a journal.
  bool ok = sqlite_db::open(file, SQLITE_OPEN_READWRITE, &db) == SQLITE_OK &&
            sqlite_db::exec(db.get(), "SELECT count(*) FROM sqlite_master");
  return ok ? 0 : is_st::io_failed;
}

Status StoreDb::new_stream(int64_t* stream) {
  Status st = write_step(use(kNewStream, 0));
  if (!failed(st)) *stream = sqlite3_last_insert_rowid(db_.get());
  return st;
}

Status StoreDb::put_chunk(int64_t stream, int64_t seq, const std::vector<uint8_t>& bytes) {
  int64_t row = 0;
  if (!one_int(use(kNextChunk, 0), &row)) return is_st::io_failed;
  sqlite_db::StmtUse s = use(kPutChunk, stream);
  if (!s) return is_st::io_failed;
  bind_int(s, 4, row);
  bind_int(s, 2, seq);
  bind_blob(s, 3, bytes.data(), bytes.size());
  return write_step(s);
}

Status StoreDb::stream_of(int64_t item, int64_t* stream) {
  sqlite_db::StmtUse s = use(kStreamOf, item);
  if (!s) return is_st::io_failed;
  int rc = sqlite3_step(s);
  *stream = rc == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : read_failure(rc);
}

Status StoreDb::get_chunk(int64_t item, int64_t stream, int64_t seq, std::vector<uint8_t>* bytes) {
  sqlite_db::StmtUse s = use(kGetChunk, stream);
  if (!s) return is_st::io_failed;
  bind_int(s, 2, seq);
  bind_int(s, 3, item);
  int rc = sqlite3_step(s);
  // A chunk missing is a member cut short (or replaced while it was read).
  if (rc == SQLITE_DONE) return st::stream_unreadable;
  if (rc != SQLITE_ROW) return read_failure(rc);
  column_blob(s, 0, bytes);
  return 0;
}

Status StoreDb::attach_stream(int64_t item, int64_t stream) {
  Status st = write_step(use(kDropItemChunks, item));
  if (!failed(st)) st = write_step(use(kDropItemStream, item));
  if (failed(st) || stream == 0) return st;
  sqlite_db::StmtUse s = use(kAttachStream, stream);
  if (!s) return is_st::io_failed;
  bind_int(s, 2, item);
  return changed_one(db_.get(), write_step(s));
}

Status StoreDb::drop_stream(int64_t stream) {
  Status st = write_step(use(kDropChunks, stream));
  return failed(st) ? st : write_step(use(kDropStream, stream));
}

Status StoreDb::copy_stream(StoreDb& from, int64_t from_item, int64_t item) {
  int64_t source = 0, stream = 0;
  Status st = from.stream_of(from_item, &source);
  if (!failed(st) && source == 0) st = st::stream_unreadable;
  ItemRow row;
  if (!failed(st)) st = from.get(from_item, false, &row);
  if (!failed(st)) st = new_stream(&stream);
  const int64_t chunks = (row.size - kChunk + kChunk - 1) / kChunk;
  std::vector<uint8_t> bytes;
  for (int64_t seq = 1; seq <= chunks && !failed(st); ++seq) {
    st = from.get_chunk(from_item, source, seq, &bytes);
    if (!failed(st)) st = put_chunk(stream, seq, bytes);
  }
  return failed(st) ? st : attach_stream(item, stream);
}
