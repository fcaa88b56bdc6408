/*
 * Keeps a tree of named items in one SQLite file: each row points at its parent's id, and the root
 * is the row with no parent. open() checks or creates the tables and hands out a StoreDb, whose
 * methods fetch a cached statement, bind its parameters and step it. Whole items are read through
 * read_row, which refuses rows outside the store's limits. Row writes must lie between
 * begin_write() and end_write(); these nest, sharing depth_ and spoiled_, and only the outermost
 * end commits, or rolls everything back if a write spoiled the transaction.
 */
#include "host/itemstore_db.h"

#include <sqlite3.h>

#include <ctime>
#include <string>
#include <unordered_set>

#include "host/itemstore.h"

namespace {
constexpr int kApplicationId = 0x59495331;  // "YIS1": this host's item store
constexpr int kVersion = 1;
constexpr int kBusyMillis = 5000;
constexpr int kMaxDepth = 4096;  // levels of a path that a store may hold
// Seconds from 1960-01-01 to 1970-01-01: 3653 days (three of the ten years are leap years) times
// 86400.
constexpr double kUnixEpochFrom1960 = 315619200.0;

// The columns of ItemRow in the order read_row takes them.
#define ITEM_COLUMNS \
  "id, parent, name, number, kind, entry_type, label, info, size, use_count, created, modified"

// Indexed by the Sql value given to statement(), so the order here must match that enum; the
// assertion below checks only the count. Column 12 is NULL, the data bytes or, in kNextChild, a
// child count, and read_row tells them apart. In the two find queries ?3 = 0 accepts any number
// and the lowest wins. kRemoveTree needs no depth limit, as UNION over bare ids drops an id
// already met; kSubtree also carries the depth, so a circle would run on to ?2.
const char* const kSql[] = {
    /* kGet */ "SELECT " ITEM_COLUMNS ", NULL FROM items WHERE id = ?1",
    /* kGetData */ "SELECT " ITEM_COLUMNS ", data FROM items WHERE id = ?1",
    /* kFind */
    "SELECT " ITEM_COLUMNS ", NULL FROM items WHERE parent = ?1 AND name = ?2"
    " AND (?3 = 0 OR number = ?3) ORDER BY number LIMIT 1",
    /* kFindData */
    "SELECT " ITEM_COLUMNS ", data FROM items WHERE parent = ?1 AND name = ?2"
    " AND (?3 = 0 OR number = ?3) ORDER BY number LIMIT 1",
    /* kHighest */ "SELECT max(number) FROM items WHERE parent = ?1 AND name = ?2",
    /* kNextChild */
    "SELECT " ITEM_COLUMNS ", CASE WHEN kind = 4 THEN"
    " (SELECT count(*) FROM items c WHERE c.parent = i.id) ELSE 0 END"
    " FROM items i WHERE parent = ?1 AND id > ?2 ORDER BY id LIMIT 1",
    /* kChildCount */ "SELECT count(*) FROM items WHERE parent = ?1",
    /* kPath */
    "WITH RECURSIVE up(id, parent, name, number, depth) AS ("
    " SELECT id, parent, name, number, 0 FROM items WHERE id = ?1"
    " UNION ALL SELECT i.id, i.parent, i.name, i.number, up.depth + 1"
    " FROM items i JOIN up ON i.id = up.parent WHERE up.depth < ?2)"
    " SELECT id, parent, name, number, depth FROM up ORDER BY depth DESC",
    /* kSubtree */
    "WITH RECURSIVE down(id, depth) AS (SELECT ?1, 0"
    " UNION SELECT i.id, down.depth + 1 FROM items i JOIN down ON i.parent = down.id"
    " WHERE down.depth < ?2)"
    " SELECT " ITEM_COLUMNS ", data, down.depth FROM items JOIN down USING (id) ORDER BY down.depth, id",
    /* kInsert */
    "INSERT INTO items(parent, name, number, kind, entry_type, label, info, data, size, use_count,"
    " created, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
    /* kStoreKeep */
    "INSERT INTO items(parent, name, number, kind, entry_type, label, info, data, size, use_count,"
    " created, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?11, ?10, ?10)"
    " ON CONFLICT(parent, name, number) DO UPDATE SET data = excluded.data, size = excluded.size,"
    " modified = excluded.modified WHERE kind = excluded.kind",
    /* kStoreReplace */
    "INSERT INTO items(parent, name, number, kind, entry_type, label, info, data, size, use_count,"
    " created, modified) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?11, ?10, ?10)"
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
};
static_assert(sizeof kSql / sizeof kSql[0] == 20);

// Names compare without regard to ASCII case, so Foo and FOO with the same parent and number
// collide in items_name. The store table has a single row, which kSetFlags updates without a
// WHERE.
const char* const kSchema =
    "CREATE TABLE store(flags INTEGER NOT NULL);"
    "INSERT INTO store(flags) VALUES(0);"
    "CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL COLLATE NOCASE,"
    " number INTEGER NOT NULL, kind INTEGER NOT NULL, entry_type INTEGER NOT NULL,"
    " label BLOB NOT NULL, info BLOB NOT NULL, data BLOB NOT NULL, size INTEGER NOT NULL,"
    " use_count INTEGER NOT NULL, created REAL NOT NULL, modified REAL NOT NULL);"
    "CREATE UNIQUE INDEX items_name ON items(parent, name, number);"
    "CREATE INDEX items_parent ON items(parent);";

void bind_text(sqlite3_stmt* s, int i, std::string_view text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A blob column from bytes; an empty one is bound as a zero-length blob (a null
// pointer would bind NULL).
void bind_blob(sqlite3_stmt* s, int i, const void* data, size_t size) {
  // Other bytes are bound without a copy (SQLITE_STATIC): they must stay unchanged until the
  // statement has been stepped and Reset has cleared its bindings.
  if (size == 0)
    sqlite3_bind_zeroblob(s, i, 0);
  else
    sqlite3_bind_blob64(s, i, data, size, SQLITE_STATIC);
}

std::string column_bytes(sqlite3_stmt* s, int i) {
  // The blob is fetched before its length, the order SQLite advises. A zero-length blob comes back
  // as a null pointer and gives an empty string.
  auto* p = static_cast<const char*>(sqlite3_column_blob(s, i));
  int n = sqlite3_column_bytes(s, i);
  return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

// Frees a statement's bindings and resets it when the call that used it ends.
struct Reset {
  sqlite3_stmt* s;
  // Statements are cached for later calls; one left mid-row would keep its read lock and refuse
  // new bindings. s may be null, as methods declare the guard before they test the statement.
  ~Reset() {
    if (s) {
      sqlite3_reset(s);
      sqlite3_clear_bindings(s);
    }
  }
};

int32_t query_int(sqlite3* db, const char* sql, bool* ok) {
  sqlite3_stmt* s = nullptr;
  *ok = false;
  int32_t value = 0;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
    value = sqlite3_column_int(s, 0);
    *ok = true;
  }
  sqlite3_finalize(s);
  return value;
}
}  // namespace

// Local wall-clock time in seconds since 1960: the UTC offset is added to the Unix time. At Unix
// time 0 in a zone one hour ahead of UTC this gives 0 + 3600 + 315619200 = 315622800.
double itemstore_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  time_t seconds = ts.tv_sec;
  localtime_r(&seconds, &local);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(local.tm_gmtoff) + kUnixEpochFrom1960 +
         static_cast<double>(ts.tv_nsec) / 1e9;
}

StoreDb::~StoreDb() {
  if (depth_ > 0) exec("ROLLBACK");
  for (sqlite3_stmt* s : statements_) sqlite3_finalize(s);
  sqlite3_close_v2(db_);
}

Status StoreDb::open(const std::string& file, bool create, bool writable, std::unique_ptr<StoreDb>* out) {
  sqlite3* db = nullptr;
  int flags = SQLITE_OPEN_NOMUTEX | (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
  if (create) flags |= SQLITE_OPEN_CREATE;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  std::unique_ptr<StoreDb> store(new StoreDb(db));
  if (rc != SQLITE_OK) return rc == SQLITE_CANTOPEN && !create ? is_st::not_found : is_st::io_failed;
  sqlite3_busy_timeout(db, kBusyMillis);
  // Plain result codes, because begin_write and write_step compare with SQLITE_BUSY, SQLITE_LOCKED
  // and SQLITE_CONSTRAINT, and extended codes would not equal them.
  sqlite3_extended_result_codes(db, 0);
  // SQLite may open a write-protected file read-only although writing was asked for; the store
  // then counts as not writable, and begin_write answers access.
  store->writable_ = writable && !sqlite3_db_readonly(db, "main");
  Status s = store->prepare_schema(create && store->writable_);
  if (failed(s)) return s;
  *out = std::move(store);
  return 0;
}

// Checks that the file is an item store of this version; a new (empty) file
// gets the tables when create is set.
Status StoreDb::prepare_schema(bool create) {
  bool ok = false;
  int32_t app = query_int(db_, "PRAGMA application_id", &ok);
  if (!ok) return is_st::io_failed;
  if (app == 0) {
    if (!create) return is_st::io_failed;
    if (failed(begin_write())) return is_st::io_failed;
    // Looked at again under the write lock: another process may have made the
    // tables meanwhile.
    app = query_int(db_, "PRAGMA application_id", &ok);
    int32_t objects = query_int(db_, "SELECT count(*) FROM sqlite_master", &ok);
    // A nonzero id means another process got there first: if it is this store's, the check starts
    // over with create off, so it recurses once at most. Id 0 with objects present is some other
    // database, which is left as it is.
    if (app != 0 || objects != 0) {
      end_write();
      return app == kApplicationId ? prepare_schema(false) : is_st::io_failed;
    }
    ItemRow root;
    root.name = "\\";
    root.kind = is_kind::directory;
    root.entry_type = is_entry::directory;
    root.created = root.modified = itemstore_now();
    int64_t id = 0;
    const std::string marks = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                              "; PRAGMA user_version = " + std::to_string(kVersion);
    Status s = exec(kSchema);
    if (!failed(s)) s = exec(marks.c_str());
    if (!failed(s)) s = insert(root, &id);
    if (!failed(s) && id != kRoot) s = is_st::io_failed;
    // Makes end_write roll back, so that no half-made schema stays in the file.
    if (failed(s)) spoiled_ = true;
    Status e = end_write();
    if (failed(s) || failed(e)) return is_st::io_failed;
  } else if (app != kApplicationId || query_int(db_, "PRAGMA user_version", &ok) != kVersion) {
    return is_st::io_failed;
  }
  flags_ = query_int(db_, "SELECT flags FROM store", &ok);
  return ok ? 0 : is_st::io_failed;
}

Status StoreDb::exec(const char* sql) {
  return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : is_st::io_failed;
}

// Prepares a statement at first use and keeps it until the destructor. After a failure the slot
// stays null: the caller answers io_failed, and the next call tries again.
sqlite3_stmt* StoreDb::statement(Sql which) {
  sqlite3_stmt*& s = statements_[which];
  if (!s && sqlite3_prepare_v3(db_, kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    sqlite3_finalize(s);
    s = nullptr;
  }
  return s;
}

// Starts a transaction or joins the open one. Each success needs one end_write(): after two
// begins, the first end only lowers depth_ to 1 and the second commits.
Status StoreDb::begin_write() {
  if (!writable_) return is_st::access;
  if (depth_ == 0) {
    // IMMEDIATE takes the write lock now, waiting up to kBusyMillis, so a busy store shows up here
    // as in_use and not halfway through the writes.
    int rc = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return is_st::in_use;
    if (rc != SQLITE_OK) return is_st::io_failed;
    spoiled_ = false;
  }
  ++depth_;
  return 0;
}

// Only the outermost call reports a spoiled transaction; inner ones answer 0 even then.
Status StoreDb::end_write() {
  if (depth_ <= 0) return is_st::bad_request;
  if (--depth_ > 0) return 0;
  if (!spoiled_ && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return 0;
  if (!sqlite3_get_autocommit(db_)) exec("ROLLBACK");
  spoiled_ = false;
  return is_st::io_failed;
}

// Row writes are refused outside begin_write/end_write and once the transaction is spoiled. A
// constraint failure, such as a name and number already taken under the parent, answers wrong_kind
// and lets the transaction go on.
Status StoreDb::write_step(sqlite3_stmt* s) {
  if (!s || depth_ == 0 || spoiled_) return is_st::io_failed;
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return 0;
  // Any other failed write leaves the transaction for a rollback at its end;
  // SQLite may already have rolled it back, and nothing more may be written in it.
  // A broken constraint undoes only its own statement.
  if (rc == SQLITE_CONSTRAINT) return is_st::wrong_kind;
  spoiled_ = true;
  return is_st::io_failed;
}

Status StoreDb::set_flags(int32_t flags) {
  sqlite3_stmt* s = statement(kSetFlags);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int(s, 1, flags);
  Status st = write_step(s);
  if (!failed(st)) flags_ = flags;
  return st;
}

// Takes the current row into *row, checking every length against what a store
// keeps: a row that does not fit is damaged.
Status StoreDb::read_row(sqlite3_stmt* s, bool with_data, ItemRow* row) {
  row->id = sqlite3_column_int64(s, 0);
  row->parent = sqlite3_column_type(s, 1) == SQLITE_NULL ? 0 : sqlite3_column_int64(s, 1);
  row->name = column_bytes(s, 2);
  // number and use_count are read as 64 bits and narrowed only after the range check below, so a
  // number of 4294967297 is refused and not cut to 1.
  int64_t number = sqlite3_column_int64(s, 3);
  row->kind = sqlite3_column_int(s, 4);
  row->entry_type = sqlite3_column_int(s, 5);
  row->label = column_bytes(s, 6);
  row->info = column_bytes(s, 7);
  row->size = sqlite3_column_int64(s, 8);
  int64_t use_count = sqlite3_column_int64(s, 9);
  row->created = sqlite3_column_double(s, 10);
  row->modified = sqlite3_column_double(s, 11);
  row->data.clear();
  row->count = 0;
  if (with_data) {
    auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(s, 12));
    int n = sqlite3_column_bytes(s, 12);
    if (p && n > 0) row->data.assign(p, p + n);
  } else if (sqlite3_column_type(s, 12) == SQLITE_INTEGER) {
    int64_t count = sqlite3_column_int64(s, 12);
    if (count < 0 || count > INT32_MAX) return st::stream_unreadable;
    row->count = static_cast<int32_t>(count);
  }
  bool root = row->parent == 0;
  bool kind_ok = row->kind == is_kind::directory || row->kind == is_kind::member || row->kind == is_kind::link;
  // Only the root may have an empty name, and a row without a parent must carry kRoot. With data,
  // the blob's length has to equal the size column, which is why set_data writes both.
  if (!kind_ok || number < 1 || number > INT32_MAX || use_count < INT32_MIN || use_count > INT32_MAX ||
      row->size < 0 || row->size > kIsMaxMember || row->info.size() > static_cast<size_t>(kIsMaxInfo) ||
      row->label.size() > static_cast<size_t>(kIsMaxLabel) || row->name.size() > static_cast<size_t>(kIsMaxName) ||
      (!root && row->name.empty()) || (root && row->id != kRoot) ||
      (with_data && row->data.size() != static_cast<size_t>(row->size)))
    return st::stream_unreadable;
  row->number = static_cast<int32_t>(number);
  row->use_count = static_cast<int32_t>(use_count);
  return 0;
}

Status StoreDb::one_row(sqlite3_stmt* s, bool with_data, ItemRow* row) {
  int rc = sqlite3_step(s);
  if (rc == SQLITE_DONE) return is_st::not_found;
  if (rc != SQLITE_ROW) return is_st::io_failed;
  return read_row(s, with_data, row);
}

Status StoreDb::get(int64_t id, bool with_data, ItemRow* row) {
  sqlite3_stmt* s = statement(with_data ? kGetData : kGet);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  return one_row(s, with_data, row);
}

// A number of 0 picks the lowest one under that name: with 2 and 5 stored, 0 finds 2. Any other
// value must match exactly.
Status StoreDb::find(int64_t parent, std::string_view name, int32_t number, bool with_data, ItemRow* row) {
  sqlite3_stmt* s = statement(with_data ? kFindData : kFind);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, parent);
  bind_text(s, 2, name);
  sqlite3_bind_int(s, 3, number);
  return one_row(s, with_data, row);
}

Status StoreDb::highest_number(int64_t parent, std::string_view name, int32_t* number) {
  sqlite3_stmt* s = statement(kHighest);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, parent);
  bind_text(s, 2, name);
  if (sqlite3_step(s) != SQLITE_ROW) return is_st::io_failed;
  // max() over no rows still gives one row, holding NULL, which reads as 0: a name not in use
  // answers 0.
  int64_t n = sqlite3_column_int64(s, 0);
  if (n < 0 || n > INT32_MAX) return st::stream_unreadable;
  *number = static_cast<int32_t>(n);
  return 0;
}

// Walks children without an open cursor: the caller passes the last row's id back as after,
// starting from 0, and gets the next higher id. Removing rows between calls does not upset the
// walk; running out is reported as end.
Status StoreDb::next_child(int64_t parent, int64_t after, ItemRow* row) {
  sqlite3_stmt* s = statement(kNextChild);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, parent);
  sqlite3_bind_int64(s, 2, after);
  Status st = one_row(s, false, row);
  return status_is(st, is_st::not_found) ? is_st::end : st;
}

Status StoreDb::child_count(int64_t id, int32_t* count) {
  sqlite3_stmt* s = statement(kChildCount);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  if (sqlite3_step(s) != SQLITE_ROW) return is_st::io_failed;
  int64_t n = sqlite3_column_int64(s, 0);
  *count = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

// Builds the path from the root down, as kPath orders by falling depth. The root adds no text of
// its own, and a number of 1 is left out: an item A holding a B numbered 3 gives \A\B#3.
Status StoreDb::path(int64_t id, std::string* out) {
  sqlite3_stmt* s = statement(kPath);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int(s, 2, kMaxDepth);
  out->clear();
  int rc;
  bool reached_root = false;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    if (sqlite3_column_type(s, 1) == SQLITE_NULL) {
      reached_root = sqlite3_column_int64(s, 0) == kRoot;
      continue;
    }
    out->push_back('\\');
    *out += column_bytes(s, 2);
    int64_t number = sqlite3_column_int64(s, 3);
    if (number != 1) *out += "#" + std::to_string(number);
  }
  if (rc != SQLITE_DONE) return is_st::io_failed;
  // An id with no row also ends here, since the loop then saw nothing.
  if (!reached_root) return st::stream_unreadable;  // a broken or endless chain of parents
  if (out->empty()) *out = "\\";
  return 0;
}

// Looks for ancestor on the chain from item up to the root. The chain starts with item, so an item
// contains itself; an item id with no row gives false and status 0.
Status StoreDb::contains(int64_t ancestor, int64_t item, bool* inside) {
  sqlite3_stmt* s = statement(kPath);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, item);
  sqlite3_bind_int(s, 2, kMaxDepth);
  *inside = false;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW)
    if (sqlite3_column_int64(s, 0) == ancestor) *inside = true;
  return rc == SQLITE_DONE ? 0 : is_st::io_failed;
}

// Rows come by depth, then id, so each parent precedes its children. An id with no row gives an
// empty list and status 0; after a failure *rows may hold part of the tree.
Status StoreDb::subtree(int64_t id, std::vector<ItemRow>* rows) {
  sqlite3_stmt* s = statement(kSubtree);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int(s, 2, kMaxDepth);
  rows->clear();
  std::unordered_set<int64_t> seen;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    rows->emplace_back();
    Status st = read_row(s, true, &rows->back());
    if (failed(st)) return st;
    // An item met twice, or a tree deeper than a store holds: parents in a circle.
    if (!seen.insert(rows->back().id).second || sqlite3_column_int(s, 13) >= kMaxDepth)
      return st::stream_unreadable;
  }
  return rc == SQLITE_DONE ? 0 : is_st::io_failed;
}

// A parent of 0 is stored as NULL, which marks the root. The size column comes from the data, not
// from row.size, so that read_row's length check holds.
Status StoreDb::insert(const ItemRow& row, int64_t* id) {
  sqlite3_stmt* s = statement(kInsert);
  Reset r{s};
  if (!s) return is_st::io_failed;
  if (row.parent == 0)
    sqlite3_bind_null(s, 1);
  else
    sqlite3_bind_int64(s, 1, row.parent);
  bind_text(s, 2, row.name);
  sqlite3_bind_int(s, 3, row.number);
  sqlite3_bind_int(s, 4, row.kind);
  sqlite3_bind_int(s, 5, row.entry_type);
  bind_blob(s, 6, row.label.data(), row.label.size());
  bind_blob(s, 7, row.info.data(), row.info.size());
  bind_blob(s, 8, row.data.data(), row.data.size());
  sqlite3_bind_int64(s, 9, static_cast<sqlite3_int64>(row.data.size()));
  sqlite3_bind_int(s, 10, row.use_count);
  sqlite3_bind_double(s, 11, row.created);
  sqlite3_bind_double(s, 12, row.modified);
  Status st = write_step(s);
  if (!failed(st)) *id = sqlite3_last_insert_rowid(db_);
  return st;
}

// Creates the item or overwrites the one with the same parent, name and number. Overwriting with
// kStoreKeep changes only data, size and modified; kStoreReplace also takes the new spelling,
// entry type, label, info, use count and created time. Both times come from the clock, not from
// row.
Status StoreDb::store_data(const ItemRow& row, bool replace_attributes) {
  sqlite3_stmt* s = statement(replace_attributes ? kStoreReplace : kStoreKeep);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, row.parent);
  bind_text(s, 2, row.name);
  sqlite3_bind_int(s, 3, row.number);
  sqlite3_bind_int(s, 4, row.kind);
  sqlite3_bind_int(s, 5, row.entry_type);
  bind_blob(s, 6, row.label.data(), row.label.size());
  bind_blob(s, 7, row.info.data(), row.info.size());
  bind_blob(s, 8, row.data.data(), row.data.size());
  sqlite3_bind_int64(s, 9, static_cast<sqlite3_int64>(row.data.size()));
  sqlite3_bind_double(s, 10, itemstore_now());
  sqlite3_bind_int(s, 11, row.use_count);
  Status st = write_step(s);
  // The upsert's WHERE skips an existing item of another kind without an error, so only the count
  // of changed rows shows it.
  if (!failed(st) && sqlite3_changes(db_) == 0) st = is_st::wrong_kind;
  return st;
}

Status StoreDb::set_data(int64_t id, const std::vector<uint8_t>& data) {
  sqlite3_stmt* s = statement(kSetData);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  bind_blob(s, 2, data.data(), data.size());
  sqlite3_bind_int64(s, 3, static_cast<sqlite3_int64>(data.size()));
  sqlite3_bind_double(s, 4, itemstore_now());
  Status st = write_step(s);
  if (!failed(st) && sqlite3_changes(db_) == 0) st = is_st::not_found;
  return st;
}

namespace {
// An UPDATE on an unknown id is no error to SQLite; zero changed rows turn it into not_found. Call
// it right after the write, as sqlite3_changes tells about the latest one only.
Status changed_one(sqlite3* db, Status st) {
  return !failed(st) && sqlite3_changes(db) == 0 ? is_st::not_found : st;
}
}  // namespace

Status StoreDb::set_info(int64_t id, std::string_view info) {
  sqlite3_stmt* s = statement(kSetInfo);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  bind_blob(s, 2, info.data(), info.size());
  sqlite3_bind_double(s, 3, itemstore_now());
  return changed_one(db_, write_step(s));
}

Status StoreDb::set_label(int64_t id, std::string_view label) {
  sqlite3_stmt* s = statement(kSetLabel);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  bind_blob(s, 2, label.data(), label.size());
  sqlite3_bind_double(s, 3, itemstore_now());
  return changed_one(db_, write_step(s));
}

// Unlike the other setters by id, this leaves the modified time alone.
Status StoreDb::set_use_count(int64_t id, int32_t count) {
  sqlite3_stmt* s = statement(kSetUseCount);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int(s, 2, count);
  return changed_one(db_, write_step(s));
}

// Children need no update, as they point at the moved item's id. The new parent must not lie
// inside the moved item: callers have to see to that, and contains() can tell. A name and number
// already taken there answer wrong_kind through write_step.
Status StoreDb::move(int64_t id, int64_t parent, std::string_view name, int32_t number) {
  sqlite3_stmt* s = statement(kMove);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  sqlite3_bind_int64(s, 2, parent);
  bind_text(s, 3, name);
  sqlite3_bind_int(s, 4, number);
  sqlite3_bind_double(s, 5, itemstore_now());
  return changed_one(db_, write_step(s));
}

// Deletes the item and everything below it in one statement. An id with no rows deletes nothing
// and still answers 0.
Status StoreDb::remove_tree(int64_t id) {
  sqlite3_stmt* s = statement(kRemoveTree);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  return write_step(s);
}

Status StoreDb::remove_children(int64_t id) {
  sqlite3_stmt* s = statement(kRemoveChildren);
  Reset r{s};
  if (!s) return is_st::io_failed;
  sqlite3_bind_int64(s, 1, id);
  return write_step(s);
}

Status itemstore_settle_file(const std::string& file) {
  sqlite3* db = nullptr;
  // Opened for writing, since rolling back a journal changes the file, and without the create
  // flag, so a missing file is an error and is not made anew.
  int rc = sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyMillis);
    // Reading takes the shared lock, which first rolls back what an interrupted
    // writer left in a journal.
    rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  }
  sqlite3_close_v2(db);
  return rc == SQLITE_OK ? 0 : is_st::io_failed;
}
