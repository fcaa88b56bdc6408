// The database of one data-set file: its tables, the one transaction that
// writes a new file, and the statements that stream observations in and out.
#include <sqlite3.h>

#include "host/stores/datasets_internal.h"

namespace {
constexpr int kApplicationId = 0x59445331;  // "YDS1": a data set of this host
constexpr int kVersion = 2;  // 2: every row carries its checksum

// A file being written is private and is thrown away whole when anything goes
// wrong, so it needs no rollback journal and no syncing until its close.
const char* const kWriterSettings =
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "PRAGMA locking_mode = EXCLUSIVE;";

// Every row carries a checksum (see sqlite_db.h), checked as the last column
// of every read. Observations compute theirs in the insert itself, sparing a
// trigger's second write per row; the few other rows get theirs by trigger.
#define HEADER_COLUMNS "version, label, observations"
#define VARIABLE_COLUMNS                                                                                   \
  "name, type, length, label, format, format_width, format_decimals, informat, informat_width," \
  " informat_decimals"

const char* const kSchema =
    "CREATE TABLE dataset(version INTEGER NOT NULL, label BLOB NOT NULL, observations INTEGER NOT NULL,"
    " crc INTEGER);"
    "CREATE TABLE variables(number INTEGER PRIMARY KEY, name TEXT NOT NULL, type INTEGER NOT NULL,"
    " length INTEGER NOT NULL, label BLOB NOT NULL, format TEXT NOT NULL, format_width INTEGER NOT NULL,"
    " format_decimals INTEGER NOT NULL, informat TEXT NOT NULL, informat_width INTEGER NOT NULL,"
    " informat_decimals INTEGER NOT NULL, crc INTEGER);"
    "CREATE TABLE observations(number INTEGER PRIMARY KEY, record BLOB NOT NULL, crc INTEGER NOT NULL);";

const char* const kInsertVariable =
    "INSERT INTO variables(number, " VARIABLE_COLUMNS ") VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
const std::string& select_variables() {
  static const std::string sql = "SELECT number, " VARIABLE_COLUMNS ", " +
                                 sqlite_db::checksum_check(VARIABLE_COLUMNS) + " FROM variables ORDER BY number";
  return sql;
}
const char* const kInsertObservation =
    "INSERT INTO observations(number, record, crc) VALUES(?1, ?2, yol_crc(?1, ?2))";
const char* const kSelectObservations =
    "SELECT record, yol_check(crc, number, record) FROM observations ORDER BY number";
const char* const kInsertHeader = "INSERT INTO dataset(" HEADER_COLUMNS ") VALUES(?1, ?2, ?3)";
const std::string& select_header() {
  static const std::string sql =
      "SELECT " HEADER_COLUMNS ", " + sqlite_db::checksum_check(HEADER_COLUMNS) + " FROM dataset";
  return sql;
}

Status failure_of(int rc) {
  int primary = rc & 0xFF;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? ds_st::unreadable : ds_st::io_failed;
}

void bind_bytes(sqlite3_stmt* s, int i, std::string_view bytes) {
  sqlite_db::bind_blob(s, i, bytes.data(), bytes.size());
}

// A stored 16-bit field, or false when the stored value does not fit one.
bool column_i16(sqlite3_stmt* s, int i, int16_t* out) {
  sqlite3_int64 v = sqlite3_column_int64(s, i);
  if (v < INT16_MIN || v > INT16_MAX) return false;
  *out = static_cast<int16_t>(v);
  return true;
}

// Steps a statement that gives no rows, then makes it ready for the next use.
Status step_done(sqlite3_stmt* s) {
  int rc = sqlite3_step(s);
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return rc == SQLITE_DONE ? 0 : failure_of(rc);
}

void bind_variable(sqlite3_stmt* s, int64_t number, const DsVariable& v) {
  sqlite_db::bind_int(s, 1, number);
  sqlite_db::bind_text(s, 2, v.name);
  sqlite_db::bind_int(s, 3, v.type);
  sqlite_db::bind_int(s, 4, v.length);
  bind_bytes(s, 5, v.label);
  sqlite_db::bind_text(s, 6, v.format);
  sqlite_db::bind_int(s, 7, v.format_width);
  sqlite_db::bind_int(s, 8, v.format_decimals);
  sqlite_db::bind_text(s, 9, v.informat);
  sqlite_db::bind_int(s, 10, v.informat_width);
  sqlite_db::bind_int(s, 11, v.informat_decimals);
}

// One stored variable row, or false when a field is out of range.
bool read_variable(sqlite3_stmt* s, DsVariable* v) {
  sqlite3_int64 type = sqlite3_column_int64(s, 2), length = sqlite3_column_int64(s, 3);
  if (type < 0 || type > 127 || length < 0 || length > ds_limit::character) return false;
  v->name = sqlite_db::column_blob(s, 1);
  v->type = static_cast<int8_t>(type);
  v->length = static_cast<int32_t>(length);
  v->label = sqlite_db::column_blob(s, 4);
  v->format = sqlite_db::column_blob(s, 5);
  v->informat = sqlite_db::column_blob(s, 8);
  return column_i16(s, 6, &v->format_width) && column_i16(s, 7, &v->format_decimals) &&
         column_i16(s, 9, &v->informat_width) && column_i16(s, 10, &v->informat_decimals);
}

// A new data set's tables and triggers.
bool make_data_set_tables(sqlite3* db) {
  return sqlite_db::exec(db, kSchema) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("dataset", HEADER_COLUMNS).c_str()) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("variables", VARIABLE_COLUMNS).c_str());
}
}  // namespace

Status DataSetDb::failure() const { return failure_of(sqlite3_errcode(db_.get())); }

Status DataSetDb::exec(const char* sql) { return sqlite_db::exec(db_.get(), sql) ? 0 : failure(); }

Status DataSetDb::create(const std::string& file, std::unique_ptr<DataSetDb>* out) {
  std::unique_ptr<DataSetDb> d(new DataSetDb());
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
  if (sqlite_db::open(file, flags, &d->db_) != SQLITE_OK) return ds_st::io_failed;
  sqlite3* db = d->db_.get();
  Status s = d->exec(kWriterSettings);
  if (!failed(s)) s = d->exec("BEGIN");
  if (!failed(s) && !sqlite_db::set_application_id(db, kApplicationId)) s = d->failure();
  if (!failed(s) && !make_data_set_tables(db)) s = d->failure();
  if (!failed(s) && !sqlite_db::prepare(db, kInsertObservation, &d->insert_, true)) s = d->failure();
  if (failed(s)) return s;
  *out = std::move(d);
  return 0;
}

Status DataSetDb::open(const std::string& file, std::unique_ptr<DataSetDb>* out) {
  std::unique_ptr<DataSetDb> d(new DataSetDb());
  if (sqlite_db::open(file, SQLITE_OPEN_READONLY, &d->db_) != SQLITE_OK) return ds_st::io_failed;
  sqlite3* db = d->db_.get();
  int id = 0;
  if (!sqlite_db::application_id(db, &id)) return d->failure();
  if (id != kApplicationId) return ds_st::unreadable;
  // A schema changed in the file could still be read, with other meanings.
  if (!sqlite_db::schema_is(db, make_data_set_tables)) return ds_st::unreadable;
  if (!sqlite_db::prepare(db, kSelectObservations, &d->rows_, true)) return d->failure();
  *out = std::move(d);
  return 0;
}

Status DataSetDb::write_variables(const std::vector<DsVariable>& variables) {
  sqlite_db::Stmt s;
  if (!sqlite_db::prepare(db_.get(), kInsertVariable, &s)) return failure();
  for (size_t i = 0; i < variables.size(); ++i) {
    bind_variable(s.get(), static_cast<int64_t>(i) + 1, variables[i]);
    if (Status st = step_done(s.get()); failed(st)) return st;
  }
  return 0;
}

Status DataSetDb::append(int64_t number, const std::vector<uint8_t>& record) {
  if (!insert_) return ds_st::bad_order;
  sqlite_db::bind_int(insert_.get(), 1, number);
  sqlite_db::bind_blob(insert_.get(), 2, record.data(), record.size());
  return step_done(insert_.get());
}

Status DataSetDb::finish(int64_t observations, std::string_view label) {
  if (!insert_) return ds_st::bad_order;
  sqlite_db::Stmt s;
  if (!sqlite_db::prepare(db_.get(), kInsertHeader, &s)) return failure();
  sqlite_db::bind_int(s.get(), 1, kVersion);
  bind_bytes(s.get(), 2, label);
  sqlite_db::bind_int(s.get(), 3, observations);
  Status st = step_done(s.get());
  return failed(st) ? st : exec("COMMIT");
}

Status DataSetDb::read_header(int64_t* observations, std::string* label) {
  sqlite_db::Stmt s;
  if (!sqlite_db::prepare(db_.get(), select_header().c_str(), &s)) return failure();
  int rc = sqlite3_step(s.get());
  if (rc != SQLITE_ROW) return rc == SQLITE_DONE ? ds_st::unreadable : failure_of(rc);
  if (sqlite3_column_int64(s.get(), 0) != kVersion || sqlite3_column_int64(s.get(), 2) < 0 ||
      sqlite3_column_bytes(s.get(), 1) > ds_limit::label)
    return ds_st::unreadable;
  *observations = counted_ = sqlite3_column_int64(s.get(), 2);
  *label = sqlite_db::column_blob(s.get(), 1);
  return 0;
}

Status DataSetDb::read_variables(std::vector<DsVariable>* variables) {
  variables->clear();
  sqlite_db::Stmt s;
  if (!sqlite_db::prepare(db_.get(), select_variables().c_str(), &s)) return failure();
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    DsVariable v;
    bool in_order = sqlite3_column_int64(s.get(), 0) == static_cast<sqlite3_int64>(variables->size()) + 1;
    if (!in_order || variables->size() >= ds_limit::variables || !read_variable(s.get(), &v) ||
        failed(ds_check_variable(&v)))
      return ds_st::unreadable;
    variables->push_back(std::move(v));
  }
  return rc == SQLITE_DONE ? 0 : failure_of(rc);
}

Status DataSetDb::next(size_t expected, std::vector<uint8_t>* record) {
  if (!rows_) return ds_st::bad_order;
  // A finished statement would start over when stepped again.
  if (rows_done_) return ds_st::end;
  int rc = sqlite3_step(rows_.get());
  if (rc == SQLITE_DONE) {
    rows_done_ = true;
    return counted_ >= 0 && delivered_ != counted_ ? ds_st::unreadable : ds_st::end;
  }
  if (rc != SQLITE_ROW) return failure_of(rc);
  if (counted_ >= 0 && ++delivered_ > counted_) return ds_st::unreadable;
  int n = sqlite3_column_bytes(rows_.get(), 0);
  if (n < 0 || static_cast<size_t>(n) != expected) return ds_st::unreadable;
  sqlite_db::column_blob(rows_.get(), 0, record);
  return 0;
}
