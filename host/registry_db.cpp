/*
 * Keeps a tree of named keys, each with typed values, in two tables of an SQLite file. Opening
 * checks the file's marks or creates the tables, and hands out the object only when that has
 * worked. Lookups and listings run through two shared helpers that bind an id, and a name where
 * needed, and pass rows to a reader function. The writing methods open no transaction themselves,
 * so a caller groups several changes between begin and commit or rollback.
 */
#include "host/registry_db.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/registry.h"

namespace {
namespace fs = std::filesystem;
using sqlite_db::Stmt;

constexpr int kApplicationId = 0x59524731;  // "YRG1": this host's registry
constexpr int kVersion = 1;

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
    // The result is the integer's four bytes in host byte order, the same layout set_value takes
    // in, so an int32 comes back unchanged.
    int32_t v = sqlite3_column_int(s, column);
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }
  return sqlite_db::column_blob(s, column);
}

// Columns are read by position, so a query that uses this reader must select id, then name.
RegEntry read_entry(sqlite3_stmt* s) { return {sqlite3_column_int64(s, 0), sqlite_db::column_text(s, 1)}; }

RegValue read_value(sqlite3_stmt* s) {
  RegValue v;
  v.name = sqlite_db::column_text(s, 0);
  v.kind = sqlite3_column_int(s, 1);
  // The kind has to be read before this, since it decides how the data column is decoded.
  v.data = column_data(s, 2, v.kind);
  return v;
}

// Every row that sql gives for ?1 = id, each taken by read.
template <class T>
Status all_rows(sqlite3* db, const char* sql, int64_t id, T (*read)(sqlite3_stmt*), std::vector<T>* out) {
  out->clear();
  Stmt s = bound(db, sql, id);
  if (!s) return reg_st::io_failed;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) out->push_back(read(s.get()));
  // Rows read before a failed step stay in *out, so the list is complete only when the status is
  // 0.
  return rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}

// The row that sql gives for ?1 = id and ?2 = name, taken by read into *out;
// *found false (and *out left as it was) when there is none.
template <class T>
Status one_row(sqlite3* db, const char* sql, int64_t id, std::string_view name, T (*read)(sqlite3_stmt*), T* out,
               bool* found) {
  *found = false;
  Stmt s = bound(db, sql, id, name);
  if (!s) return reg_st::io_failed;
  // One step is enough: the UNIQUE constraints allow a single row for an id and name.
  int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    *out = read(s.get());
    *found = true;
  }
  return rc == SQLITE_ROW || rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}
}  // namespace

Status reg_split_path(std::string_view path, std::vector<std::string>* out) {
  out->clear();
  if (path.size() > reg_limit::path) return reg_st::bad_name;
  // The empty path is valid and yields no names, unlike an empty name inside a path.
  if (path.empty()) return 0;
  size_t start = 0;
  while (true) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // "A\B" gives A and B, while a leading, trailing or doubled backslash makes an empty name and
    // fails. Names split before the failure stay in *out.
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

Status RegistryDb::open(const std::string& file, bool writable, bool create, std::unique_ptr<RegistryDb>* out) {
  out->reset();
  std::error_code ec;
  if (file.empty()) return create ? reg_st::read_only : reg_st::absent;
  if (!fs::exists(file, ec)) {
    if (!create) return reg_st::absent;
    fs::path dir = fs::path(file).parent_path();
    // An error here is not reported directly; the open below then fails.
    if (!dir.empty()) fs::create_directories(dir, ec);
  }
  sqlite_db::Db db;
  int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  if (sqlite_db::open(file, flags, &db) != SQLITE_OK) return reg_st::io_failed;
  std::unique_ptr<RegistryDb> r(new RegistryDb(std::move(db)));
  Status s = r->prepare_tables(writable);
  if (failed(s)) return s;
  *out = std::move(r);
  return 0;
}

// A new file gets its tables; an existing one must be a registry of this version.
// An empty file opened only for reading is no registry yet.
Status RegistryDb::prepare_tables(bool writable) {
  sqlite3* db = db_.get();
  int app = 0, version = 0;
  if (!sqlite_db::application_id(db, &app) || !sqlite_db::user_version(db, &version)) return reg_st::io_failed;
  if (app == kApplicationId && version == kVersion) return 0;
  // SQLite reports zero for both marks in a file that was never marked, so any other pair belongs
  // to another program or version.
  if (app != 0 || version != 0) return reg_st::io_failed;
  int tables = 0;
  // An unmarked file that already has tables is some other database and must not be written to.
  if (!sqlite_db::query_int(db, "SELECT count(*) FROM sqlite_master", &tables) || tables != 0)
    return reg_st::io_failed;
  if (!writable) return reg_st::absent;
  // Tables and marks are committed together, so another opener sees either an empty database or a
  // complete registry.
  sqlite_db::Transaction t(db, true);
  bool ok = t.started() &&
            sqlite_db::exec(db,
                            "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                            " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                            "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
                            " name TEXT NOT NULL COLLATE NOCASE, kind INTEGER NOT NULL, data NOT NULL,"
                            " UNIQUE(key, name))") &&
            sqlite_db::set_application_id(db, kApplicationId) && sqlite_db::set_user_version(db, kVersion) &&
            t.commit();
  return ok ? 0 : reg_st::io_failed;
}

// A missing key is still a success; the caller tells it by the id kAbsent. The NOCASE column makes
// "run" find "Run" (ASCII letters only), and *out gets the stored spelling.
Status RegistryDb::find_key(int64_t parent, std::string_view name, RegEntry* out) {
  *out = {kAbsent, {}};
  bool found = false;
  return one_row(db_.get(), "SELECT id, name FROM keys WHERE parent = ?1 AND name = ?2", parent, name, read_entry,
                 out, &found);
}

Status RegistryDb::subkeys(int64_t key, std::vector<RegEntry>* out) {
  return all_rows(db_.get(), "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY id", key, read_entry, out);
}

Status RegistryDb::values(int64_t key, std::vector<RegValue>* out) {
  return all_rows(db_.get(), "SELECT name, kind, data FROM vals WHERE key = ?1 ORDER BY id", key, read_value, out);
}

Status RegistryDb::find_value(int64_t key, std::string_view name, RegValue* out, bool* found) {
  return one_row(db_.get(), "SELECT name, kind, data FROM vals WHERE key = ?1 AND name = ?2", key, name, read_value,
                 out, found);
}

// IMMEDIATE takes the write lock now, so a competing writer is met here and not halfway through
// the changes. SQLite refuses a second BEGIN inside an open transaction.
Status RegistryDb::begin() { return sqlite_db::exec(db_.get(), "BEGIN IMMEDIATE") ? 0 : reg_st::io_failed; }
Status RegistryDb::commit() { return sqlite_db::exec(db_.get(), "COMMIT") ? 0 : reg_st::io_failed; }
void RegistryDb::rollback() { sqlite_db::exec(db_.get(), "ROLLBACK"); }

Status RegistryDb::make_key(int64_t parent, std::string_view name, int64_t* out) {
  Stmt s = bound(db_.get(), "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT(parent, name) DO NOTHING",
                 parent, name);
  if (!s || sqlite3_step(s.get()) != SQLITE_DONE) return reg_st::io_failed;
  // The insert does nothing when the key exists, so the id is looked up in both cases. Making
  // "Run" and then "run" returns the same id and keeps the first spelling.
  RegEntry e;
  Status st = find_key(parent, name, &e);
  if (failed(st) || e.id == kAbsent) return reg_st::io_failed;
  *out = e.id;
  return 0;
}

// Replacing a value updates its row in place: it keeps its id, and so its position in values(),
// and the spelling of its name.
Status RegistryDb::set_value(int64_t key, std::string_view name, int32_t kind, std::string_view data) {
  Stmt s = bound(db_.get(),
                 "INSERT INTO vals(key, name, kind, data) VALUES(?1, ?2, ?3, ?4)"
                 " ON CONFLICT(key, name) DO UPDATE SET kind = excluded.kind, data = excluded.data",
                 key, name);
  if (!s) return reg_st::io_failed;
  sqlite_db::bind_int(s.get(), 3, kind);
  // The data must hold four bytes here, the size reg_check_value requires of an int32; this method
  // does not check it again.
  if (kind == reg_kind::int32) {
    int32_t v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    sqlite_db::bind_int(s.get(), 4, v);
  } else {
    sqlite_db::bind_blob(s.get(), 4, data.data(), data.size());
  }
  return sqlite3_step(s.get()) == SQLITE_DONE ? 0 : reg_st::io_failed;
}
