/*
 * Wraps SQLite connections, statements and transactions in owning handles, and gives the stores
 * row checksums, a schema comparison and the creation of whole files. A connection from open knows
 * yol_crc and yol_check: the trigger SQL built here calls the first to fill a row's crc, and the
 * check expression calls the second when the row is read. Both end in crc_of, so both must pass
 * the rowid and the columns in the same order. schema_is and create_whole run a store's schema
 * maker, one in a memory database, the other in a temporary file. The schema cache in schema_is is
 * shared by all connections, behind a mutex.
 */
#include "host/stores/sqlite_db.h"

#include "host/core/log.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace sqlite_db {
namespace {
// Bytes checksummed a buffer at a time: a row's checksum is taken at every
// read, and zlib takes short pieces a byte at a time, several times slower
// than a whole buffer. A value longer than the buffer goes straight through.
class CrcFeed {
 public:
  // crc32_z continues from crc_ at each flush, so the result does not depend on where the pieces
  // were cut. A piece larger than the whole buffer has already caused the flush above, which keeps
  // the bytes in order.
  void feed(const void* data, size_t size) {
    if (size > sizeof buffer_ - used_) flush();
    if (size > sizeof buffer_) {
      crc_ = crc32_z(crc_, static_cast<const Bytef*>(data), size);
      return;
    }
    if (size > 0) std::memcpy(buffer_ + used_, data, size);
    used_ += size;
  }
  // A value's head: its type, then a word (an integer, a double's bits or a
  // length) least significant byte first.
  void head(unsigned char type, uint64_t word) {
    // A head takes 9 bytes and is not split: with used_ at 1016 only 8 are free, so the buffer is
    // flushed first.
    if (1 + sizeof word > sizeof buffer_ - used_) flush();
    buffer_[used_] = type;
    // One store of the word where the host's order is the checksum's: bytes
    // stored one by one and read back as a word stall the processor.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(buffer_ + used_ + 1, &word, sizeof word);
    } else {
      for (size_t b = 0; b < sizeof word; ++b) buffer_[used_ + 1 + b] = static_cast<Bytef>(word >> (8 * b));
    }
    used_ += 1 + sizeof word;
  }
  uLong value() {
    flush();
    return crc_;
  }

 private:
  void flush() {
    if (used_ > 0) crc_ = crc32_z(crc_, buffer_, used_);
    used_ = 0;
  }
  uLong crc_ = crc32(0L, Z_NULL, 0);
  Bytef buffer_[1024];
  size_t used_ = 0;
};

// The checksum of SQL values: each value's type, length and bytes in turn, so
// that neither a change of type nor a shift between columns goes unnoticed.
uLong crc_of(int argc, sqlite3_value** argv) {
  CrcFeed crc;
  for (int i = 0; i < argc; ++i) {
    const int type = sqlite3_value_type(argv[i]);
    uint64_t word = 0;
    const void* bytes = nullptr;
    size_t size = 0;
    switch (type) {
      case SQLITE_INTEGER: word = static_cast<uint64_t>(sqlite3_value_int64(argv[i])); break;
      case SQLITE_FLOAT: {
        double d = sqlite3_value_double(argv[i]);
        std::memcpy(&word, &d, sizeof word);
        break;
      }
      case SQLITE_TEXT:
      case SQLITE_BLOB:
        bytes = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(argv[i])) : sqlite3_value_blob(argv[i]);
        // The size is asked after the text, because sqlite3_value_text may convert the value to
        // UTF-8 and so change its length.
        size = static_cast<size_t>(sqlite3_value_bytes(argv[i]));
        word = size;
        break;
      default: break;
    }
    crc.head(static_cast<unsigned char>(type), word);
    if (bytes) crc.feed(bytes, size);
  }
  return crc.value();
}

void crc_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(crc_of(argc, argv)));
}

// argv[0] is the stored checksum and the rest are the values yol_crc was given. A NULL checksum,
// as in a row that was never filled in, fails like a wrong one.
void check_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (argc < 1) return sqlite3_result_error_code(context, SQLITE_MISUSE);
  bool whole = sqlite3_value_type(argv[0]) == SQLITE_INTEGER &&
               static_cast<uLong>(sqlite3_value_int64(argv[0])) == crc_of(argc - 1, argv + 1);
  if (whole) return sqlite3_result_int(context, 1);
  sqlite3_result_error(context, "a row does not match its checksum", -1);
  // The code must come after the message, because sqlite3_result_error sets the code to
  // SQLITE_ERROR, which damaged does not count as damage.
  sqlite3_result_error_code(context, SQLITE_CORRUPT);
}

void add_functions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  sqlite3_create_function_v2(db, "yol_crc", -1, kFlags, nullptr, crc_function, nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "yol_check", -1, kFlags, nullptr, check_function, nullptr, nullptr, nullptr);
}

// "p.a, p.b" from "a, b".
std::string prefixed(const std::string& columns, const std::string& prefix) {
  std::string out;
  size_t start = 0;
  while (start <= columns.size()) {
    size_t comma = columns.find(',', start);
    std::string column = columns.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t first = column.find_first_not_of(' ');
    if (!out.empty()) out += ", ";
    out += prefix + column.substr(first == std::string::npos ? column.size() : first);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}
bool set_pragma(sqlite3* db, const char* name, int value) {
  // PRAGMA takes no parameters; the value is a number made here, never outside text.
  const std::string sql = std::string("PRAGMA ") + name + " = " + std::to_string(value);
  return exec(db, sql.c_str());
}
}  // namespace

// sqlite3_close_v2 puts the close off until the last statement is finalized, so a Stmt may outlive
// its Db handle.
void CloseDb::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

void FinalizeStmt::operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }

int open(const std::string& file, int flags, Db* out) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
  out->reset(db);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyMillis);
    // The checksum triggers call yol_crc, so a connection without these functions could not write
    // to the tables that have them.
    add_functions(db);
  }
  return rc;
}

int open_to_read(const std::string& file, bool may_write, Db* out) {
  if (may_write && ::access(file.c_str(), W_OK) == 0) {
    int rc = open(file, SQLITE_OPEN_READWRITE, out);
    if (rc == SQLITE_OK) return rc;
  }
  return open(file, SQLITE_OPEN_READONLY, out);
}

FileProblem file_problem(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    if (errno == EACCES) return FileProblem::no_permission;
    // A link whose file is gone stands where a store was: not the same as no store.
    return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? FileProblem::broken_link : FileProblem::missing;
  }
  if (!S_ISREG(st.st_mode)) return FileProblem::not_a_file;
  return ::access(file.c_str(), R_OK) == 0 ? FileProblem::none : FileProblem::no_permission;
}

const char* file_problem_text(FileProblem problem) {
  switch (problem) {
    case FileProblem::none: return "";
    case FileProblem::missing: return "it does not exist";
    case FileProblem::not_a_file: return "it is not a file";
    case FileProblem::no_permission: return "permission to read it is denied";
    case FileProblem::broken_link: return "it is a link to a file that does not exist";
  }
  return "";
}

FileProblem report_file_problem(const std::string& file) {
  FileProblem problem = file_problem(file);
  if (problem != FileProblem::none && problem != FileProblem::missing)
    host_log_error("The file \"" + file + "\" cannot be opened: " + file_problem_text(problem) + ".");
  return problem;
}

namespace {
// The triggers write only crc, and the update trigger watches only the given columns, so that
// write does not fire it again; crc must therefore stay out of columns. The two conditions are
// empty or begin with a space, because they are joined straight to the table name.
std::string triggers(const std::string& table, const std::string& columns, const std::string& insert_when,
                     const std::string& update_when, const std::string& crc) {
  const std::string set = " BEGIN UPDATE " + table + " SET crc = " + crc + " WHERE rowid = NEW.rowid; END;";
  return "CREATE TRIGGER " + table + "_crc_insert AFTER INSERT ON " + table + insert_when + set +
         "CREATE TRIGGER " + table + "_crc_update AFTER UPDATE OF " + columns + " ON " + table + update_when + set;
}

// For "a, b" this gives yol_crc(NEW.rowid, NEW.a, NEW.b), the order in which checksum_check passes
// them to yol_check after crc. The rowid ties the content to its own row.
std::string new_row_crc(const std::string& columns) { return "yol_crc(NEW.rowid, " + prefixed(columns, "NEW.") + ")"; }
}  // namespace

std::string checksum_triggers(const std::string& table, const std::string& columns, bool unless_set) {
  const std::string crc = new_row_crc(columns);
  // IS NOT also compares NULL: a row written without crc makes the condition true, where <> would
  // give NULL and leave it unfilled.
  const std::string when = unless_set ? " WHEN NEW.crc IS NOT " + crc : "";
  return triggers(table, columns, when, when, crc);
}

std::string checksum_triggers_given(const std::string& table, const std::string& columns) {
  const std::string crc = new_row_crc(columns);
  return triggers(table, columns, " WHEN NEW.crc IS NULL", " WHEN NEW.crc IS NOT " + crc, crc);
}

std::string checksum_check(const std::string& columns, const std::string& prefix) {
  return "yol_check(" + prefix + "crc, " + prefix + "rowid, " + prefixed(columns, prefix) + ")";
}

bool damaged(int rc) {
  // Extended codes keep the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xFF is 11, SQLITE_CORRUPT.
  int primary = rc & 0xFF;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

namespace {
// Every object of the schema with its text, in name order; false when the
// schema cannot be read.
bool schema_text(sqlite3* db, std::string* out) {
  Stmt s;
  if (!prepare(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name, type", &s)) return false;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
    for (int c = 0; c < 4; ++c) *out += column_text(s.get(), c) + '\n';
  return rc == SQLITE_DONE;
}
}  // namespace

bool schema_is(sqlite3* db, SchemaMaker make) {
  struct Made {
    SchemaMaker make;
    std::string text;
  };
  static std::mutex lock;
  static std::vector<Made> made;
  std::string expected;
  {
    // make runs with the lock held, so it must not call schema_is itself. A failed make is not
    // kept, and the next call tries again.
    std::lock_guard<std::mutex> hold(lock);
    auto it = std::find_if(made.begin(), made.end(), [make](const Made& m) { return m.make == make; });
    if (it == made.end()) {
      Db memory;
      if (open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &memory) != SQLITE_OK || !make(memory.get()))
        return false;
      std::string text;
      if (!schema_text(memory.get(), &text)) return false;
      it = made.insert(made.end(), {make, std::move(text)});
    }
    // Copied under the lock, since an insert by another thread may move the elements of made.
    expected = it->text;
  }
  std::string actual;
  return schema_text(db, &actual) && actual == expected;
}

bool create_whole(const std::string& file, SchemaMaker make) {
  // The process id keeps two processes from sharing a temporary file. A leftover of that name is
  // removed first, so that make starts on an empty file.
  const std::string temporary = file + ".new." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  bool made = false;
  {
    Db db;
    if (open(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &db) == SQLITE_OK) {
      // t is declared after db and so is destroyed first, while its connection is still open. The
      // end of the block then closes the file before it is linked.
      Transaction t(db.get(), true);
      made = t.started() && make(db.get()) && t.commit();
    }
  }
  // link fails with EEXIST where rename would replace a file that another process made. The answer
  // is then true as well, and the name holds what the other process put there.
  const bool linked = made && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
  ::unlink(temporary.c_str());
  return linked;
}

bool exec(sqlite3* db, const char* sql) {
  // sqlite3_exec stops at the first statement that fails; those before it keep their effect unless
  // a transaction around them is rolled back.
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool prepare(sqlite3* db, const char* sql, Stmt* out, bool persistent) {
  sqlite3_stmt* s = nullptr;
  int rc = sqlite3_prepare_v3(db, sql, -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &s, nullptr);
  out->reset(s);  // null when it failed
  return rc == SQLITE_OK;
}

bool query_int(sqlite3* db, const char* sql, int* out) {
  Stmt s;
  if (!prepare(db, sql, &s) || sqlite3_step(s.get()) != SQLITE_ROW) return false;
  *out = sqlite3_column_int(s.get(), 0);
  return true;
}

bool user_version(sqlite3* db, int* out) { return query_int(db, "PRAGMA user_version", out); }
bool set_user_version(sqlite3* db, int version) { return set_pragma(db, "user_version", version); }
bool application_id(sqlite3* db, int* out) { return query_int(db, "PRAGMA application_id", out); }
bool set_application_id(sqlite3* db, int id) { return set_pragma(db, "application_id", id); }

void bind_text(sqlite3_stmt* s, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so unlike the bytes of bind_blob it may go as
  // soon as this returns. Parameters count from 1, columns from 0.
  sqlite3_bind_text64(s, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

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
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
  // The bytes are counted after the text call, which may convert the value, and the count keeps
  // text with embedded zero bytes whole.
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
  out->clear();
  if (p && n > 0) out->assign(p, p + n);
}

StmtUse::~StmtUse() {
  if (!s_) return;
  // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a pointer from
  // bind_blob would stay in the kept statement after its bytes are gone.
  sqlite3_reset(s_);
  sqlite3_clear_bindings(s_);
}

Transaction::Transaction(sqlite3* db, bool immediate)
    : db_(db), begin_result_(sqlite3_exec(db, immediate ? "BEGIN IMMEDIATE" : "BEGIN", nullptr, nullptr, nullptr)) {}

// Autocommit is off only while a transaction is open, so ROLLBACK runs just when there is one to
// end. The connection must still be open here.
Transaction::~Transaction() {
  // SQLite may have rolled a failed transaction back already.
  if (started() && !committed_ && !sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
}

bool Transaction::started() const { return begin_result_ == SQLITE_OK; }

bool Transaction::commit() {
  // When BEGIN failed, COMMIT is not sent: it could end a transaction that was already open on
  // this connection.
  committed_ = started() && exec(db_, "COMMIT");
  return committed_;
}
}  // namespace sqlite_db
