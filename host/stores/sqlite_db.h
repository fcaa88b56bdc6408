// The small layer over SQLite that the host's stores share (catalogs, the
// registry, item stores): owning handles, statements, bound values, columns,
// the version marks of a file and a scoped transaction. It answers plain
// success or SQLite result codes; each store maps failures to its own statuses.
// Values reach SQL only as bound parameters.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite_db {
// How long a connection waits for another process's lock before giving up.
inline constexpr int kBusyMillis = 5000;

struct CloseDb {
  void operator()(sqlite3* db) const;
};
// An open connection; closed when the handle goes.
using Db = std::unique_ptr<sqlite3, CloseDb>;

struct FinalizeStmt {
  void operator()(sqlite3_stmt* s) const;
};
// A prepared statement; finalized when the handle goes.
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

// Opens file with SQLITE_OPEN_* flags, sets the busy timeout and adds the row
// checksum functions below. Answers the SQLite result code; *out holds the
// connection even when the open failed (it must still be closed).
int open(const std::string& file, int flags, Db* out);
// Opens an existing file to read it. When the file may be written, the
// connection is read-write (never creating), so that a journal left by a
// writer that was killed is rolled back before the first read; otherwise, or
// when the file system refuses, it is read-only, and such a journal makes
// reads fail (SQLITE_READONLY_ROLLBACK) rather than read half a commit.
int open_to_read(const std::string& file, bool may_write, Db* out);

// What stands in the way of opening an existing file, so that a store can say
// so instead of "not found".
enum class FileProblem { none, missing, not_a_file, no_permission, broken_link };
FileProblem file_problem(const std::string& file);
const char* file_problem_text(FileProblem problem);
// Logs an ERROR that says why an existing file cannot be opened, when there is
// such a reason; answers the problem found.
FileProblem report_file_problem(const std::string& file);

// ---- Row checksums ----
// Every row of our tables carries a CRC-32 of its rowid and its columns in a
// column `crc`, set by triggers when a row is written and checked on every
// read: `yol_crc(values...)` gives the checksum, and `yol_check(crc,
// values...)` gives 1, or fails the statement with SQLITE_CORRUPT when the
// row does not match it. `columns` are the table's columns, comma-separated,
// without the rowid and `crc`.
// unless_set: a row written with its checksum already right is left as it is
// (it is not written a second time), so that a writer that sets `crc` itself
// saves the trigger's update.
std::string checksum_triggers(const std::string& table, const std::string& columns, bool unless_set = false);
// The same for a table whose writers give every row they insert its checksum:
// an insert is filled in only when it comes without one (it is not computed a
// second time to be compared); an update as with unless_set.
std::string checksum_triggers_given(const std::string& table, const std::string& columns);
// The check of a row of a query; `prefix` qualifies the columns ("r." ...).
std::string checksum_check(const std::string& columns, const std::string& prefix = "");
// Whether a SQLite result code says the file or a row of it is damaged.
bool damaged(int rc);

// Whether the file's tables, indexes and triggers are, text for text, those
// that `make` creates in an empty database: a store checks this at open, so
// that a changed schema (which SQLite may still read, with other meanings)
// is a damaged file. `make` runs once per process; its schema is kept.
using SchemaMaker = bool (*)(sqlite3* db);
bool schema_is(sqlite3* db, SchemaMaker make);

// Makes a new store file whole: `make` runs in one transaction on a file of
// its own beside `file`, which then takes the name, unless another process
// made it first (that one is kept). So a store's name never holds a file
// without its tables, and an empty or cut file in its place is damage. False
// when the file could not be made.
bool create_whole(const std::string& file, SchemaMaker make);

// Runs one or more statements that give no rows; false when one fails.
bool exec(sqlite3* db, const char* sql);
// Prepares sql into *out (null when it fails). persistent: the statement is
// kept for many uses.
bool prepare(sqlite3* db, const char* sql, Stmt* out, bool persistent = false);
// The first column of the first row that sql gives; false (and *out left as
// it was) when it gives no row.
bool query_int(sqlite3* db, const char* sql, int* out);

// The marks a file carries in its header: which kind of file it is and the
// version of its tables.
bool user_version(sqlite3* db, int* out);
bool set_user_version(sqlite3* db, int version);
bool application_id(sqlite3* db, int* out);
bool set_application_id(sqlite3* db, int id);

void bind_text(sqlite3_stmt* s, int index, std::string_view text);
// Binds bytes as a blob; empty bytes give a zero-length blob (not NULL). The
// bytes are not copied: they must stay until the last step that uses them.
void bind_blob(sqlite3_stmt* s, int index, const void* data, size_t size);
void bind_int(sqlite3_stmt* s, int index, int64_t value);
void bind_real(sqlite3_stmt* s, int index, double value);
void bind_null(sqlite3_stmt* s, int index);

// The bytes of a column of the current row ("" for NULL).
std::string column_text(sqlite3_stmt* s, int column);
std::string column_blob(sqlite3_stmt* s, int column);
// The same, into *out.
void column_blob(sqlite3_stmt* s, int column, std::vector<unsigned char>* out);

// One use of a kept statement (prepared persistent): when the use ends, the
// statement is reset and its bindings cleared, ready for the next. Stands for
// the statement itself, which may be null (it could not be prepared).
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* s) : s_(s) {}
  StmtUse(StmtUse&& other) noexcept : s_(other.s_) { other.s_ = nullptr; }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;
  StmtUse& operator=(StmtUse&&) = delete;
  ~StmtUse();

  operator sqlite3_stmt*() const { return s_; }

 private:
  sqlite3_stmt* s_;
};

// A transaction for the length of a scope: begun at construction, rolled back
// at the end of the scope unless commit succeeded.
class Transaction {
 public:
  // immediate: take the write lock at once (BEGIN IMMEDIATE), so that a write
  // later in the transaction does not find another writer in the way.
  Transaction(sqlite3* db, bool immediate);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool started() const;
  // The SQLite result code of BEGIN (SQLITE_BUSY: another writer holds the lock).
  int begin_result() const { return begin_result_; }
  // False when the commit failed; what is left open is rolled back at the end.
  bool commit();

 private:
  sqlite3* db_;
  int begin_result_;
  bool committed_ = false;
};
}  // namespace sqlite_db
