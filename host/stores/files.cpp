#include "host/stores/files.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/stores/libraries.h"
#include "host/stores/library_names.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/sqlite_db.h"

namespace {
namespace fs = std::filesystem;

using sqlite_db::Db;
using sqlite_db::Stmt;

// 2: every row carries its checksum; 3: the catalog counts its entries and
// sums their names' checksums
constexpr int kCatalogVersion = 3;
constexpr int kUncountedVersion = 2;
#define ENTRY_COLUMNS "name, type, records"
#define CATALOG_COLUMNS "entries, names"
#define RECORD_COLUMNS "entry, sequence, id, bytes"
constexpr int32_t kLongestRecord = 32767;

struct Record {
  int32_t id;
  std::vector<unsigned char> bytes;
};

struct Place {
  std::string library;
  std::string catalog;
};

struct Request {
  std::vector<Place> places;  // where to look, in order (writing uses the first)
  std::string name;
  std::string type;
  int32_t direction = 0;
  int32_t record_size = 0;
};

// Default places of member types whose blocks leave the library blank.
struct DefaultPlace {
  const char* type;
  Place write;
  std::vector<Place> read;
};

const std::vector<DefaultPlace>& default_places() {
  static const std::vector<DefaultPlace> d = {
      {"TRANTAB", {"QUVUSER", "PROFILE"}, {{"QUVUSER", "PROFILE"}, {"QUVHELP", "PROFILE"}}},
  };
  return d;
}

// A blank-padded name field of a block, by the library name rule; an all-blank
// field gives "".
bool field_name(const char* field, size_t size, std::string* out) {
  return libname::field(std::string_view(field, size), size, out);
}

Status parse_block(const FileNameBlock& b, Request* r) {
  std::string library, catalog;
  if (b.name_length < 1 || b.name_length > static_cast<int16_t>(sizeof b.name)) return file_st::bad_request;
  if (b.direction != file_read && b.direction != file_write) return file_st::bad_request;
  if (!field_name(b.library, sizeof b.library, &library) ||
      !field_name(b.catalog, sizeof b.catalog, &catalog) ||
      !field_name(b.name, static_cast<size_t>(b.name_length), &r->name) ||
      !field_name(b.type, sizeof b.type, &r->type) || r->name.empty() || r->type.empty())
    return file_st::bad_request;
  r->direction = b.direction;
  r->record_size = b.record_size > 0 ? b.record_size : kLongestRecord;
  if (!library.empty()) {
    if (catalog.empty()) return file_st::bad_request;
    r->places = {{library, catalog}};
    return 0;
  }
  for (const auto& d : default_places()) {
    if (r->type != d.type) continue;
    r->places = b.direction == file_write ? std::vector<Place>{d.write} : d.read;
    return 0;
  }
  return file_st::bad_request;
}

// The catalog's file, or "" when its library is not known.
std::string catalog_file(const Place& p) {
  std::string dir = host_library_path(p.library);
  if (dir.empty()) return {};
  return libname::member_file(dir, p.catalog, libname::type_extension("CATALOG"));
}

// A catalog to write exists by now (create_whole). One to read is opened read-write
// where its library may be written, so that what a killed writer left in a
// journal is rolled back instead of failing every read.
Status open_db(const std::string& file, bool write, bool may_write, Db* out) {
  int rc = write ? sqlite_db::open(file, SQLITE_OPEN_READWRITE, out)
                 : sqlite_db::open_to_read(file, may_write, out);
  return rc == SQLITE_OK ? 0 : file_st::io_failed;
}

// The entries and their records, each row with its checksum (version 2 on).
bool make_entry_tables(sqlite3* db) {
  return sqlite_db::exec(db,
                         "CREATE TABLE entries(entry INTEGER PRIMARY KEY, name TEXT NOT NULL,"
                         " type TEXT NOT NULL, records INTEGER NOT NULL, crc INTEGER, UNIQUE(name, type));"
                         "CREATE TABLE records(record INTEGER PRIMARY KEY, entry INTEGER NOT NULL,"
                         " sequence INTEGER NOT NULL, id INTEGER NOT NULL, bytes BLOB NOT NULL, crc INTEGER,"
                         " UNIQUE(entry, sequence))") &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("entries", ENTRY_COLUMNS).c_str()) &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("records", RECORD_COLUMNS).c_str());
}

// The catalog's own row (version 3) counts the entries and sums the checksums
// of their names and types, so that an entry row removed or renamed by hand
// (which its row's own checksum trigger follows) is a damaged catalog, not an
// entry that was never stored.
bool make_count_table(sqlite3* db) {
  return sqlite_db::exec(db, "CREATE TABLE catalog(entries INTEGER NOT NULL, names INTEGER NOT NULL, crc INTEGER)") &&
         sqlite_db::exec(db, sqlite_db::checksum_triggers("catalog", CATALOG_COLUMNS).c_str());
}

// A new catalog's tables, triggers and version mark.
bool make_catalog_tables(sqlite3* db) {
  return make_entry_tables(db) && make_count_table(db) && sqlite_db::set_user_version(db, kCatalogVersion);
}

// A catalog of the version before the count, as it was made.
bool make_uncounted_tables(sqlite3* db) {
  return make_entry_tables(db) && sqlite_db::set_user_version(db, kUncountedVersion);
}

// What the catalog's own row holds of its entries: their count and the sum of
// their names' and types' checksums.
#define ENTRY_SUMS "count(*), coalesce(sum(yol_crc(name, type)), 0)"

bool make_catalog(sqlite3* db) {
  return make_catalog_tables(db) && sqlite_db::exec(db, "INSERT INTO catalog(entries, names) VALUES(0, 0)");
}

// A catalog of ours: of this version, or of the one before it (read as it is
// and counted when it is next written), with the schema made here: a schema
// changed in the file could still be read, with other meanings.
bool catalog_of_ours(sqlite3* db, int version) {
  return (version == kCatalogVersion && sqlite_db::schema_is(db, make_catalog_tables)) ||
         (version == kUncountedVersion && sqlite_db::schema_is(db, make_uncounted_tables));
}

// Every entry row holds its checksum, and the catalog's own row (from version
// 3) agrees with the entry rows: an entry removed or renamed by hand is a
// damaged catalog. *named: the rows of the request's name and type (a damaged
// index must not hide an entry).
Status check_entries(sqlite3* db, int version, const Request& r, int64_t* named) {
  static const std::string rows = "SELECT " ENTRY_SUMS ", coalesce(sum(name = ?1 AND type = ?2), 0)";
  static const std::string where = " FROM entries NOT INDEXED WHERE " + sqlite_db::checksum_check(ENTRY_COLUMNS);
  static const std::string counted = rows + ", (SELECT count(*) FROM catalog WHERE " +
                                     sqlite_db::checksum_check(CATALOG_COLUMNS) +
                                     "), (SELECT max(entries) FROM catalog), (SELECT max(names) FROM catalog)" + where;
  static const std::string uncounted = rows + where;
  Stmt s;
  if (!sqlite_db::prepare(db, (version == kCatalogVersion ? counted : uncounted).c_str(), &s))
    return file_st::io_failed;
  sqlite_db::bind_text(s.get(), 1, r.name);
  sqlite_db::bind_text(s.get(), 2, r.type);
  if (sqlite3_step(s.get()) != SQLITE_ROW) return file_st::io_failed;
  *named = sqlite3_column_int64(s.get(), 2);
  if (version != kCatalogVersion) return 0;
  const bool agree = sqlite3_column_int64(s.get(), 3) == 1 && sqlite3_column_type(s.get(), 4) != SQLITE_NULL &&
                     sqlite3_column_int64(s.get(), 4) == sqlite3_column_int64(s.get(), 0) &&
                     sqlite3_column_int64(s.get(), 5) == sqlite3_column_int64(s.get(), 1);
  return agree ? 0 : file_st::io_failed;
}

// Counts a catalog of the version before the count, its rows checked first.
bool add_count(sqlite3* db, const Request& r) {
  int64_t named = 0;
  return !failed(check_entries(db, kUncountedVersion, r, &named)) && make_count_table(db) &&
         sqlite_db::exec(db, "INSERT INTO catalog(entries, names) SELECT " ENTRY_SUMS " FROM entries") &&
         sqlite_db::set_user_version(db, kCatalogVersion);
}

// An entry the name index did not find: absent, unless the table itself
// has it or the catalog's count says a row is gone.
Status entry_absent(sqlite3* db, int version, const Request& r) {
  int64_t named = 0;
  if (Status s = check_entries(db, version, r, &named); failed(s)) return s;
  return named == 0 ? st::entry_not_found : file_st::io_failed;
}

// Loads an entry's records in order; st::entry_not_found when it is absent.
Status load_entry(sqlite3* db, const Request& r, std::vector<Record>* records) {
  int version = 0;
  if (!sqlite_db::user_version(db, &version)) return file_st::io_failed;
  if (!catalog_of_ours(db, version)) return file_st::io_failed;
  // An entry without records (by its own checked count) joins none: every
  // other row's record is checked. The entry's count and the records'
  // sequence find out a record that a damaged index no longer leads to.
  static const std::string sql = "SELECT r.id, r.bytes, e.name, e.type, e.records, r.sequence, " +
                                 sqlite_db::checksum_check(ENTRY_COLUMNS, "e.") +
                                 ", CASE WHEN e.records = 0 THEN 1 ELSE " +
                                 sqlite_db::checksum_check(RECORD_COLUMNS, "r.") +
                                 " END FROM entries e LEFT JOIN records r ON r.entry = e.entry"
                                 " WHERE e.name = ?1 AND e.type = ?2 ORDER BY r.sequence";
  Stmt s;
  if (!sqlite_db::prepare(db, sql.c_str(), &s)) return file_st::io_failed;
  sqlite_db::bind_text(s.get(), 1, r.name);
  sqlite_db::bind_text(s.get(), 2, r.type);
  bool found = false;
  int64_t expected = 0;
  int rc;
  while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
    found = true;
    if (sqlite_db::column_text(s.get(), 2) != r.name || sqlite_db::column_text(s.get(), 3) != r.type)
      return file_st::io_failed;
    expected = sqlite3_column_int64(s.get(), 4);
    if (sqlite3_column_type(s.get(), 0) == SQLITE_NULL) continue;  // an entry without records
    if (sqlite3_column_int64(s.get(), 5) != static_cast<int64_t>(records->size()) + 1) return file_st::io_failed;
    Record rec{static_cast<int32_t>(sqlite3_column_int64(s.get(), 0)), {}};
    sqlite_db::column_blob(s.get(), 1, &rec.bytes);
    records->push_back(std::move(rec));
  }
  if (rc != SQLITE_DONE) return file_st::io_failed;  // a damaged row among them too
  if (!found) return entry_absent(db, version, r);
  return static_cast<int64_t>(records->size()) == expected ? 0 : file_st::io_failed;
}

Status replace_entry(sqlite3* db, const Request& r, const std::vector<Record>& records) {
  Stmt del_records, del_entry, add_entry, add_record;
  if (!sqlite_db::prepare(db,
                          "DELETE FROM records WHERE entry IN"
                          " (SELECT entry FROM entries WHERE name = ?1 AND type = ?2)",
                          &del_records) ||
      !sqlite_db::prepare(db, "DELETE FROM entries WHERE name = ?1 AND type = ?2", &del_entry) ||
      !sqlite_db::prepare(db, "INSERT INTO entries(name, type, records) VALUES(?1, ?2, ?3)", &add_entry) ||
      !sqlite_db::prepare(db, "INSERT INTO records(entry, sequence, id, bytes) VALUES(?1, ?2, ?3, ?4)",
                          &add_record))
    return file_st::io_failed;
  for (sqlite3_stmt* s : {del_records.get(), del_entry.get(), add_entry.get()}) {
    sqlite_db::bind_text(s, 1, r.name);
    sqlite_db::bind_text(s, 2, r.type);
    if (s == add_entry.get()) sqlite_db::bind_int(s, 3, static_cast<int64_t>(records.size()));
    if (sqlite3_step(s) != SQLITE_DONE) return file_st::io_failed;
  }
  int64_t entry = sqlite3_last_insert_rowid(db);
  int64_t sequence = 0;
  for (const Record& rec : records) {
    sqlite3_stmt* s = add_record.get();
    sqlite3_reset(s);
    sqlite_db::bind_int(s, 1, entry);
    sqlite_db::bind_int(s, 2, ++sequence);
    sqlite_db::bind_int(s, 3, rec.id);
    sqlite_db::bind_blob(s, 4, rec.bytes.data(), rec.bytes.size());
    if (sqlite3_step(s) != SQLITE_DONE) return file_st::io_failed;
  }
  return sqlite_db::exec(db, "UPDATE catalog SET (entries, names) = (SELECT " ENTRY_SUMS " FROM entries)") &&
                 sqlite3_changes(db) == 1
             ? 0
             : file_st::io_failed;
}
}  // namespace

struct HostFile {
  Request request;
  Db db;                        // writing: the catalog, kept open until the commit
  std::vector<Record> records;  // reading: the entry; writing: what is to be stored
  size_t next = 0;
  Status failure = 0;           // writing: the first failed write
};

namespace {
// A catalog that is there but cannot be read is an ERROR naming it: it is not
// taken for one without the entry asked for.
Status damaged_catalog(const std::string& file) {
  host_log_error("The catalog \"" + file + "\" cannot be read: it is damaged or is not a catalog.");
  return file_st::io_failed;
}

// Checks an existing catalog's version and schema, and that its count of
// entries holds before anything is added to it.
Status prepare_catalog(sqlite3* db, const Request& r, const std::string& file) {
  sqlite_db::Transaction t(db, true);
  if (!t.started()) return file_st::io_failed;
  int version = 0;
  int64_t named = 0;
  if (!sqlite_db::user_version(db, &version) || !catalog_of_ours(db, version) ||
      (version == kUncountedVersion && !add_count(db, r)) ||
      failed(check_entries(db, kCatalogVersion, r, &named)))
    return damaged_catalog(file);
  return t.commit() ? 0 : file_st::io_failed;
}

Status open_for_reading(HostFile* f) {
  for (const Place& p : f->request.places) {
    std::string file = catalog_file(p);
    if (file.empty()) continue;
    sqlite_db::FileProblem problem = sqlite_db::report_file_problem(file);
    if (problem == sqlite_db::FileProblem::missing) continue;
    if (problem != sqlite_db::FileProblem::none) return file_st::io_failed;
    Db db;
    if (failed(open_db(file, false, !host_library_read_only(p.library), &db))) return damaged_catalog(file);
    sqlite_db::Transaction t(db.get(), false);
    if (!t.started()) return damaged_catalog(file);
    Status s = load_entry(db.get(), f->request, &f->records);
    t.commit();
    if (status_is(s, file_st::io_failed)) return damaged_catalog(file);
    if (!status_is(s, st::entry_not_found)) return s;
    f->records.clear();
  }
  return st::entry_not_found;
}

Status open_for_writing(HostFile* f) {
  const Place& p = f->request.places.front();
  if (host_library_read_only(p.library)) return file_st::read_only;
  std::string file = catalog_file(p);
  if (file.empty()) return file_st::io_failed;
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  if (ec) return file_st::io_failed;
  sqlite_db::FileProblem problem = sqlite_db::report_file_problem(file);
  // A missing catalog is made whole before it takes its name: an empty or cut
  // catalog is a damaged one, not an empty one.
  if (problem == sqlite_db::FileProblem::missing && !sqlite_db::create_whole(file, make_catalog))
    return file_st::io_failed;
  if (problem != sqlite_db::FileProblem::missing && problem != sqlite_db::FileProblem::none)
    return file_st::io_failed;
  if (failed(open_db(file, true, true, &f->db))) return damaged_catalog(file);
  return prepare_catalog(f->db.get(), f->request, file);
}
}  // namespace

Status xhoopen(const FileNameBlock* block, HostFile** file) {
  if (!block || !file) return file_st::bad_request;
  *file = nullptr;
  auto f = std::make_unique<HostFile>();
  Status s = parse_block(*block, &f->request);
  if (failed(s)) return s;
  s = f->request.direction == file_read ? open_for_reading(f.get()) : open_for_writing(f.get());
  if (failed(s)) return s;
  *file = f.release();
  return 0;
}

Status xhoread(HostFile* file, void* buffer, int32_t capacity, int32_t* length, int32_t* id) {
  if (length) *length = 0;
  if (!file || (!buffer && capacity > 0) || capacity < 0) return file_st::bad_request;
  if (file->request.direction != file_read) return file_st::wrong_direction;
  if (file->next >= file->records.size()) return st::end_of_file;
  const Record& rec = file->records[file->next++];
  if (rec.bytes.size() > static_cast<size_t>(capacity)) return file_st::record_too_long;
  if (!rec.bytes.empty()) std::memcpy(buffer, rec.bytes.data(), rec.bytes.size());
  if (length) *length = size32(rec.bytes.size());
  if (id) *id = rec.id;
  return 0;
}

Status xhowrit(HostFile* file, const void* data, int32_t length, int32_t id) {
  if (!file) return file_st::bad_request;
  if (file->request.direction != file_write) return file_st::wrong_direction;
  Status s = 0;
  if (length < 0 || (!data && length > 0)) s = file_st::bad_request;
  else if (length > file->request.record_size) s = file_st::record_too_long;
  if (failed(s)) {
    if (!failed(file->failure)) file->failure = s;
    return s;
  }
  const auto* p = static_cast<const unsigned char*>(data);
  file->records.push_back({id, std::vector<unsigned char>(p, p + length)});
  return 0;
}

Status xhoclos(HostFile* file) {
  if (!file) return file_st::bad_request;
  std::unique_ptr<HostFile> f(file);
  if (f->request.direction != file_write) return 0;
  if (failed(f->failure)) return f->failure;
  sqlite3* db = f->db.get();
  sqlite_db::Transaction t(db, true);
  if (!t.started()) return file_st::io_failed;
  return failed(replace_entry(db, f->request, f->records)) || !t.commit() ? file_st::io_failed : 0;
}

FileNameBlock file_name_block(std::string_view library, std::string_view catalog, std::string_view name,
                              std::string_view type, int32_t direction) {
  auto pad = [](std::string_view text, char* field, size_t size) {
    std::memset(field, ' ', size);
    std::memcpy(field, text.data(), std::min(text.size(), size));
  };
  FileNameBlock b{};
  pad(library, b.library, sizeof b.library);
  pad(catalog, b.catalog, sizeof b.catalog);
  pad(name, b.name, sizeof b.name);
  b.name_length = static_cast<int16_t>(name.size());
  pad(type, b.type, sizeof b.type);
  b.direction = direction;
  return b;
}
