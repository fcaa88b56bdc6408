/*
 * Wraps the SQLite C calls in owning handles and small helpers. open and prepare hand their
 * results to Db and Stmt, whose deleters close and finalize them; the caller then binds, steps and
 * reads columns. StmtUse readies a statement for its next use when it goes out of scope, and
 * Transaction rolls back on destruction unless commit succeeded.
 */
#include "host/sqlite_db.h"

#include <sqlite3.h>

namespace sqlite_db {
namespace {
bool set_pragma(sqlite3* db, const char* name, int value) {
  // PRAGMA takes no parameters; the value is a number made here, never outside text.
  const std::string sql = std::string("PRAGMA ") + name + " = " + std::to_string(value);
  return exec(db, sql.c_str());
}
}  // namespace

// The v2 close puts off the real close until the remaining statements are finalized, so a Db may
// be destroyed before its Stmts.
void CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void FinalizeStmt::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

int open(const std::string& file, int flags, Db* out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  // Taken over before the result is checked, since SQLite usually returns a handle even when
  // opening fails, and that handle must be closed too.
  out->reset(db);
  // A locked database is retried for up to kBusyMillis instead of failing at once with
  // SQLITE_BUSY.
  if (rc == SQLITE_OK) sqlite3_busy_timeout(db, kBusyMillis);
  return rc;
}

bool exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool prepare(sqlite3* db, const char* sql, Stmt* out, bool persistent) {
  sqlite3_stmt* s = nullptr;
  // The -1 reads up to the terminating NUL. Only the first statement in the text is compiled, as
  // the tail pointer is not asked for. The persistent flag tells SQLite that the statement will be
  // kept and reused.
  int rc = sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
  out->reset(s);  // null when it failed
  return rc == SQLITE_OK;
}

bool query_int(sqlite3* db, const char* sql, int* out) {
  Stmt s;
  // A query without rows fails like a bad one, and *out is then left unchanged.
  if (!prepare(db, sql, &s) || sqlite3_step(s.get()) != SQLITE_ROW) return false;
  *out = sqlite3_column_int(s.get(), 0);
  return true;
}

bool user_version(sqlite3* db, int* out) { return query_int(db, "PRAGMA user_version", out); }
bool set_user_version(sqlite3* db, int version) { return set_pragma(db, "user_version", version); }
bool application_id(sqlite3* db, int* out) { return query_int(db, "PRAGMA application_id", out); }
bool set_application_id(sqlite3* db, int id) { return set_pragma(db, "application_id", id); }

void bind_text(sqlite3_stmt* s, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view need not outlive it.
  sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Unlike bind_text, this does not copy: the bytes must stay valid and unchanged until the
// parameter is bound again or cleared, or the statement is finalized.
void bind_blob(sqlite3_stmt* s, int index, const void* data, size_t size) {
  if (size == 0)
    sqlite3_bind_zeroblob(s, index, 0);  // a null pointer would bind NULL
  else
    sqlite3_bind_blob64(s, index, data, size, SQLITE_STATIC);
}

void bind_int(sqlite3_stmt* s, int index, int64_t value) { sqlite3_bind_int64(s, index, value); }
void bind_real(sqlite3_stmt* s, int index, double value) { sqlite3_bind_double(s, index, value); }
void bind_null(sqlite3_stmt* s, int index) { sqlite3_bind_null(s, index); }

std::string column_text(sqlite3_stmt* s, int column) {
  // The text is fetched before its size because this call may convert the value, and the byte
  // count must be that of the converted UTF-8. NULL reads as an empty string.
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(s, column))) : std::string();
}

std::string column_blob(sqlite3_stmt* s, int column) {
  const auto* p = static_cast<const char*>(sqlite3_column_blob(s, column));
  int n = sqlite3_column_bytes(s, column);
  return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

void column_blob(sqlite3_stmt* s, int column, std::vector<unsigned char>* out) {
  const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(s, column));
  int n = sqlite3_column_bytes(s, column);
  // Emptied first, so a NULL or zero-length blob does not leave the previous row's bytes behind.
  out->clear();
  if (p && n > 0) out->assign(p, p + n);
}

StmtUse::~StmtUse() {
  if (!s_) return;
  // The reset ends the run but keeps the bound values, so they are cleared separately; otherwise a
  // parameter left unbound next time would reuse the old one.
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

// BEGIN IMMEDIATE asks for the write lock now, so a conflict shows in begin_result_; plain BEGIN
// puts locking off until the first read or write.
Transaction::Transaction(sqlite3* db, bool immediate)
    : db_(db), begin_result_(sqlite3_exec(db, immediate ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr)) {}

Transaction::~Transaction() {
  // SQLite may have rolled a failed transaction back already.
  if (started() && !committed_ && !sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
}

bool Transaction::started() const { return begin_result_ == SQLITE_OK; }

bool Transaction::commit() {
  // If COMMIT fails, for instance because the database is busy, committed_ stays false and the
  // destructor rolls back whatever is still open.
  committed_ = started() && exec(db_, "COMMIT");
  return committed_;
}
}  // namespace sqlite_db
