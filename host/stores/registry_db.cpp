#include "host/core/letter_case.h"
#include "host/stores/registry_db.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/stores/registry.h"

namespace {
namespace fs = std::filesystem;
using sqlite_db::Stmt;

constexpr int kApplicationId = 0x59524731;  // "YRG1": this host's registry
constexpr int kVersion = 2;  // 2: every row carries its checksum
#define KEY_COLUMNS "parent, name, subkeys, vals"
#define VALUE_COLUMNS "key, name, kind, data"
#define ROOT_COLUMNS "subkeys, vals"

// Each key row, and the one row of the root, counts the subkeys and values it
// has, so that a listing that misses a row (a damaged index) is found out.
const char* const kCounting =
    "CREATE TRIGGER keys_count AFTER INSERT ON keys BEGIN"
    " UPDATE keys SET subkeys = subkeys + 1 WHERE id = NEW.parent;"
    " UPDATE root SET subkeys = subkeys + 1 WHERE NEW.parent = 0; END;"
    "CREATE TRIGGER vals_count AFTER INSERT ON vals BEGIN"
    " UPDATE keys SET vals = vals + 1 WHERE id = NEW.key;"
    " UPDATE root SET vals = vals + 1 WHERE NEW.key = 0; END;";

// The reads, each with its rows' check as the last column (see sqlite_db.h).
const std::string& counts_sql(bool root) {
  static const std::string of_key =
      "SELECT subkeys, vals, " + sqlite_db::checksum_check(KEY_COLUMNS) + " FROM keys WHERE id = ?1";
  static const std::string of_root =
      "SELECT subkeys, vals, " + sqlite_db::checksum_check(ROOT_COLUMNS) + " FROM root WHERE ?1 = 0";
  return root ? of_root : of_key;
}
const std::string& keys_sql() {
  static const std::string sql = "SELECT id, name, parent, " + sqlite_db::checksum_check(KEY_COLUMNS) +
                                 " FROM keys WHERE parent = ?1 ORDER BY id";
  return sql;
}
const std::string& values_sql() {
  static const std::string sql = "SELECT name, kind, data, key, id, " + sqlite_db::checksum_check(VALUE_COLUMNS) +
                                 " FROM vals WHERE key = ?1 ORDER BY id";
  return sql;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper_char(a[i]) != upper_char(b[i])) return false;
  }
  return true;
}

// sql prepared, with ?1 bound to id; null when it cannot be prepared.
Stmt bound(sqlite3* db, const char* sql, int64_t id) {
  Stmt s;
  if (sqlite_db::prepare(db, sql, &s)) sqlite_db::bind_int(s.get(), 1, id);
  return s;
}

// The same, with ?2 bound to name.
Stmt bound(sqlite3* db, const char* sql, int64_t id, std::string_view name) {
  Stmt s = bound(db, sql, id);
  if (s) sqlite_db::bind_text(s.get(), 2, name);
  return s;
}

// A value's bytes: int32 values are kept as integers, the others as blobs.
std::string column_data(sqlite3_stmt* s, int column, int32_t kind) {
  if (kind == reg_kind::int32) {
    int32_t v = sqlite3_column_int(s, column);
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return sqlite_db::column_blob(s, column);
}

RegEntry read_entry(sqlite3_stmt* s) { return {sqlite3_column_int64(s, 0), sqlite_db::column_text(s, 1)}; }

RegValue read_value(sqlite3_stmt* s) {
  RegValue v;
  v.name = sqlite_db::column_text(s, 0);
  v.kind = sqlite3_column_int(s, 1);
  v.data = column_data(s, 2, v.kind);
  return v;
}

// Where a listing's rows say whom they belong to and which they are.
struct RowColumns {
  int owner;
  int id;
};

// Every row that sql gives for ?1 = id, each taken by read. Each row must
// belong to id, come once, in order, and there must be as many as
// `expected`: else the file is damaged.
template <class T>
Status all_rows(sqlite3* db, const char* sql, int64_t id, RowColumns columns, int64_t expected,
                T (*read)(sqlite3_stmt*), std::vector<T>* out) {
  out->clear();
  Stmt s = bound(db, sql, id);
  if (!s) return reg_st::io_failed;
  int rc;
  int64_t last = -1;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    int64_t row_id = sqlite3_column_int64(s.get(), columns.id);
    if (sqlite3_column_int64(s.get(), columns.owner) != id || row_id <= last) return reg_st::io_failed;
    last = row_id;
    out->push_back(read(s.get()));
  }
  if (rc != SQLITE_DONE || static_cast<int64_t>(out->size()) != expected) return reg_st::io_failed;
  return 0;
}
}  // namespace

Status reg_split_path(std::string_view path, std::vector<std::string>* out) {
  out->clear();
  if (path.size() > reg_limit::path) return reg_st::bad_name;
  if (path.empty()) return 0;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty() || name.size() > reg_limit::name) return reg_st::bad_name;
    out->emplace_back(name);
    if (end == std::string_view::npos) return 0;
    start = end + 1;
  }
}

bool reg_value_name_ok(std::string_view name) { return !name.empty() && name.size() <= reg_limit::name; }

Status reg_check_value(int32_t kind, std::string_view data) {
  if (kind != reg_kind::binary && kind != reg_kind::text && kind != reg_kind::int32) return reg_st::bad_kind;
  if (kind == reg_kind::int32 && data.size() != sizeof(int32_t)) return reg_st::bad_kind;
  return data.size() > reg_limit::data ? reg_st::bad_kind : 0;
}

namespace {
// The tables, triggers and marks of a new registry file (its first row too).
bool make_registry_tables(sqlite3* db) {
  return sqlite_db::exec(db,
                         "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                         " name TEXT NOT NULL COLLATE NOCASE, subkeys INTEGER NOT NULL DEFAULT 0,"
                         " vals INTEGER NOT NULL DEFAULT 0, crc INTEGER, UNIQUE(parent, name));"
                         "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
                         " name TEXT NOT NULL COLLATE NOCASE, kind INTEGER NOT NULL, data NOT NULL,"
                         " crc INTEGER, UNIQUE(key, name));"
                         "CREATE TABLE root(subkeys INTEGER NOT NULL, vals INTEGER NOT NULL, crc INTEGER);") &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("root", ROOT_COLUMNS).c_str()) &&
         sqlite_db::exec(db, "INSERT INTO root(subkeys, vals) VALUES(0, 0)") && sqlite_db::exec(db, kCounting) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("keys", KEY_COLUMNS).c_str()) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("vals", VALUE_COLUMNS).c_str()) &&
         sqlite_db::set_application_id(db, kApplicationId) && sqlite_db::set_user_version(db, kVersion);
}
}  // namespace

Status RegistryDb::open(const std::string& file, bool writable, bool create, std::unique_ptr<RegistryDb>* out) {
  out->reset();
  std::error_code ec;
  if (file.empty()) return create ? reg_st::read_only : reg_st::absent;
  const sqlite_db::FileProblem problem = sqlite_db::report_file_problem(file);
  if (problem == sqlite_db::FileProblem::missing) {
    if (!create) return reg_st::absent;
    fs::path dir = fs::path(file).parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
    // Made whole before it takes its name: an empty or cut registry is damage.
    if (!sqlite_db::create_whole(file, make_registry_tables)) return reg_st::io_failed;
  } else if (problem != sqlite_db::FileProblem::none) {
    return reg_st::io_failed;  // a directory, a link to nothing, a file we may not read
  }
  sqlite_db::Db db;
  // Reading opens read-write where it may, so that what a killed writer left
  // in a journal is rolled back.
  int rc = writable ? sqlite_db::open(file, SQLITE_OPEN_READWRITE, &db) : sqlite_db::open_to_read(file, true, &db);
  if (rc != SQLITE_OK) return reg_st::io_failed;
  std::unique_ptr<RegistryDb> r(new RegistryDb(std::move(db)));
  Status s = r->check_tables();
  if (failed(s)) return s;
  *out = std::move(r);
  return 0;
}

// The file must be a registry of this version, with the schema made here (a
// schema changed in the file could still be read, with other meanings). An
// empty file is no registry: one is never made so (create_whole).
Status RegistryDb::check_tables() {
  sqlite3* db = db_.get();
  int app = 0, version = 0;
  if (!sqlite_db::application_id(db, &app) || !sqlite_db::user_version(db, &version)) return reg_st::io_failed;
  return app == kApplicationId && version == kVersion && sqlite_db::schema_is(db, make_registry_tables)
             ? 0
             : reg_st::io_failed;
}

// How many subkeys and values a key (or the root) has, by its own row.
Status RegistryDb::counts(int64_t key, int64_t* subkeys, int64_t* values) {
  Stmt s = bound(db_.get(), counts_sql(key == kRoot).c_str(), key);
  if (!s) return reg_st::io_failed;
  int rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return reg_st::io_failed;  // a key listed must have its row
  *subkeys = sqlite3_column_int64(s.get(), 0);
  *values = sqlite3_column_int64(s.get(), 1);
  return 0;
}

// Lookups go through the listings, which are checked whole, rather than by
// an index that damage could make point elsewhere or nowhere.
Status RegistryDb::find_key(int64_t parent, std::string_view name, RegEntry* out) {
  *out = {kAbsent, {}};
  std::vector<RegEntry> keys;
  Status s = subkeys(parent, &keys);
  if (failed(s)) return s;
  for (RegEntry& e : keys)
    if (same_name(e.name, name)) *out = std::move(e);
  return 0;
}

Status RegistryDb::subkeys(int64_t key, std::vector<RegEntry>* out) {
  int64_t count = 0, ignored = 0;
  Status s = counts(key, &count, &ignored);
  return failed(s) ? s : all_rows(db_.get(), keys_sql().c_str(), key, {2, 0}, count, read_entry, out);
}

Status RegistryDb::values(int64_t key, std::vector<RegValue>* out) {
  int64_t count = 0, ignored = 0;
  Status s = counts(key, &ignored, &count);
  return failed(s) ? s : all_rows(db_.get(), values_sql().c_str(), key, {3, 4}, count, read_value, out);
}

Status RegistryDb::find_value(int64_t key, std::string_view name, RegValue* out, bool* found) {
  *found = false;
  std::vector<RegValue> all;
  Status s = values(key, &all);
  if (failed(s)) return s;
  for (RegValue& v : all) {
    if (!same_name(v.name, name)) continue;
    *out = std::move(v);
    *found = true;
  }
  return 0;
}

Status RegistryDb::begin() { return sqlite_db::exec(db_.get(), "BEGIN IMMEDIATE") ? 0 : reg_st::io_failed; }
Status RegistryDb::commit() { return sqlite_db::exec(db_.get(), "COMMIT") ? 0 : reg_st::io_failed; }
void RegistryDb::rollback() { sqlite_db::exec(db_.get(), "ROLLBACK"); }

Status RegistryDb::make_key(int64_t parent, std::string_view name, int64_t* out) {
  Stmt s = bound(db_.get(), "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT(parent, name) DO NOTHING",
                 parent, name);
  if (!s || sqlite3_step(s.get()) != SQLITE_DONE) return reg_st::io_failed;
  RegEntry e;
  Status st = find_key(parent, name, &e);
  if (failed(st) || e.id == kAbsent) return reg_st::io_failed;
  *out = e.id;
  return 0;
}

Status RegistryDb::set_value(int64_t key, std::string_view name, int32_t kind, std::string_view data) {
  Stmt s = bound(db_.get(),
                 "INSERT INTO vals(key, name, kind, data) VALUES(?1, ?2, ?3, ?4)"
                 " ON CONFLICT(key, name) DO UPDATE SET kind = excluded.kind, data = excluded.data",
                 key, name);
  if (!s) return reg_st::io_failed;
  sqlite_db::bind_int(s.get(), 3, kind);
  if (kind == reg_kind::int32) {
    int32_t v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    sqlite_db::bind_int(s.get(), 4, v);
  } else {
    sqlite_db::bind_blob(s.get(), 4, data.data(), data.size());
  }
  return sqlite3_step(s.get()) == SQLITE_DONE ? 0 : reg_st::io_failed;
}
