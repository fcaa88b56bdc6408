#include "host/registry_db.h"

#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/registry.h"

namespace {
namespace fs = std::filesystem;

constexpr int kApplicationId = 0x59524731;  // "YRG1": this host's registry
constexpr int kVersion = 1;
constexpr int kBusyMillis = 5000;

struct StmtFinalizer {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

Status exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK ? 0 : reg_st::io_failed;
}

Status prepare(sqlite3* db, const char* sql, Stmt* out) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return reg_st::io_failed;
  out->reset(s);
  return 0;
}

void bind_text(sqlite3_stmt* s, int index, std::string_view text) {
  sqlite3_bind_text(s, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

std::string column_text(sqlite3_stmt* s, int column) {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

// A value's bytes: int32 values are kept as integers, the others as blobs.
std::string column_data(sqlite3_stmt* s, int column, int32_t kind) {
  if (kind == reg_kind::int32) {
    int32_t v = sqlite3_column_int(s, column);
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
  }
  const void* p = sqlite3_column_blob(s, column);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(s, column)))
           : std::string();
}

RegValue read_value(sqlite3_stmt* s) {
  RegValue v;
  v.name = column_text(s, 0);
  v.kind = sqlite3_column_int(s, 1);
  v.data = column_data(s, 2, v.kind);
  return v;
}

Status pragma_int(sqlite3* db, const char* sql, int* out) {
  Stmt s;
  if (failed(prepare(db, sql, &s)) || sqlite3_step(s.get()) != SQLITE_ROW) return reg_st::io_failed;
  *out = sqlite3_column_int(s.get(), 0);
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

RegistryDb::~RegistryDb() { sqlite3_close_v2(db_); }

Status RegistryDb::open(const std::string& file, bool writable, bool create, std::unique_ptr<RegistryDb>* out) {
  out->reset();
  std::error_code ec;
  if (file.empty()) return create ? reg_st::read_only : reg_st::absent;
  if (!fs::exists(file, ec)) {
    if (!create) return reg_st::absent;
    fs::path dir = fs::path(file).parent_path();
    if (!dir.empty()) fs::create_directories(dir, ec);
  }
  sqlite3* db = nullptr;
  int flags = writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  std::unique_ptr<RegistryDb> r(new RegistryDb(db));
  if (rc != SQLITE_OK) return reg_st::io_failed;
  sqlite3_busy_timeout(db, kBusyMillis);
  Status s = r->prepare_tables(writable);
  if (failed(s)) return s;
  *out = std::move(r);
  return 0;
}

// A new file gets its tables; an existing one must be a registry of this version.
// An empty file opened only for reading is no registry yet.
Status RegistryDb::prepare_tables(bool writable) {
  int app = 0, version = 0;
  if (failed(pragma_int(db_, "PRAGMA application_id", &app)) ||
      failed(pragma_int(db_, "PRAGMA user_version", &version)))
    return reg_st::io_failed;
  if (app == kApplicationId && version == kVersion) return 0;
  if (app != 0 || version != 0) return reg_st::io_failed;
  int tables = 0;
  if (failed(pragma_int(db_, "SELECT count(*) FROM sqlite_master", &tables)) || tables != 0)
    return reg_st::io_failed;
  if (!writable) return reg_st::absent;
  Status s = exec(db_,
                  "BEGIN IMMEDIATE;"
                  "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL,"
                  " name TEXT NOT NULL COLLATE NOCASE, UNIQUE(parent, name));"
                  "CREATE TABLE vals(id INTEGER PRIMARY KEY, key INTEGER NOT NULL,"
                  " name TEXT NOT NULL COLLATE NOCASE, kind INTEGER NOT NULL, data NOT NULL,"
                  " UNIQUE(key, name));"
                  "PRAGMA application_id = 1498564401; PRAGMA user_version = 1; COMMIT");
  static_assert(kApplicationId == 1498564401);
  if (failed(s)) exec(db_, "ROLLBACK");
  return s;
}

Status RegistryDb::find_key(int64_t parent, std::string_view name, RegEntry* out) {
  out->id = kAbsent;
  out->name.clear();
  Stmt s;
  if (failed(prepare(db_, "SELECT id, name FROM keys WHERE parent = ?1 AND name = ?2", &s))) return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, parent);
  bind_text(s.get(), 2, name);
  int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    out->id = sqlite3_column_int64(s.get(), 0);
    out->name = column_text(s.get(), 1);
    return 0;
  }
  return rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}

Status RegistryDb::subkeys(int64_t key, std::vector<RegEntry>* out) {
  out->clear();
  Stmt s;
  if (failed(prepare(db_, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY id", &s))) return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, key);
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
    out->push_back({sqlite3_column_int64(s.get(), 0), column_text(s.get(), 1)});
  return rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}

Status RegistryDb::values(int64_t key, std::vector<RegValue>* out) {
  out->clear();
  Stmt s;
  if (failed(prepare(db_, "SELECT name, kind, data FROM vals WHERE key = ?1 ORDER BY id", &s)))
    return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, key);
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) out->push_back(read_value(s.get()));
  return rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}

Status RegistryDb::find_value(int64_t key, std::string_view name, RegValue* out, bool* found) {
  *found = false;
  Stmt s;
  if (failed(prepare(db_, "SELECT name, kind, data FROM vals WHERE key = ?1 AND name = ?2", &s)))
    return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, key);
  bind_text(s.get(), 2, name);
  int rc = sqlite3_step(s.get());
  if (rc == SQLITE_ROW) {
    *out = read_value(s.get());
    *found = true;
    return 0;
  }
  return rc == SQLITE_DONE ? 0 : reg_st::io_failed;
}

Status RegistryDb::begin() { return exec(db_, "BEGIN IMMEDIATE"); }
Status RegistryDb::commit() { return exec(db_, "COMMIT"); }
void RegistryDb::rollback() { exec(db_, "ROLLBACK"); }

Status RegistryDb::make_key(int64_t parent, std::string_view name, int64_t* out) {
  Stmt s;
  if (failed(prepare(db_, "INSERT INTO keys(parent, name) VALUES(?1, ?2) ON CONFLICT(parent, name) DO NOTHING",
                     &s)))
    return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, parent);
  bind_text(s.get(), 2, name);
  if (sqlite3_step(s.get()) != SQLITE_DONE) return reg_st::io_failed;
  RegEntry e;
  Status st = find_key(parent, name, &e);
  if (failed(st) || e.id == kAbsent) return reg_st::io_failed;
  *out = e.id;
  return 0;
}

Status RegistryDb::set_value(int64_t key, std::string_view name, int32_t kind, std::string_view data) {
  Stmt s;
  if (failed(prepare(db_,
                     "INSERT INTO vals(key, name, kind, data) VALUES(?1, ?2, ?3, ?4)"
                     " ON CONFLICT(key, name) DO UPDATE SET kind = excluded.kind, data = excluded.data",
                     &s)))
    return reg_st::io_failed;
  sqlite3_bind_int64(s.get(), 1, key);
  bind_text(s.get(), 2, name);
  sqlite3_bind_int(s.get(), 3, kind);
  if (kind == reg_kind::int32) {
    int32_t v = 0;
    std::memcpy(&v, data.data(), sizeof v);
    sqlite3_bind_int(s.get(), 4, v);
  } else if (data.empty()) {
    sqlite3_bind_zeroblob(s.get(), 4, 0);  // a null pointer would bind NULL
  } else {
    sqlite3_bind_blob(s.get(), 4, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
  }
  return sqlite3_step(s.get()) == SQLITE_DONE ? 0 : reg_st::io_failed;
}
