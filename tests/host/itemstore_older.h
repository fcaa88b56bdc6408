// Turns a store file of this version into one an earlier build left: the file
// is made again with every table, index and trigger but those of the tables
// left out (and checksum triggers in their earlier form), the rows of the
// others copied as they stand (with their checksums) and the version mark set. A rebuild, since the table that numbers the
// streams' ids cannot be dropped from a file once it is there.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/stores/sqlite_db.h"

namespace itemstore_older {

inline void rebuild(const std::string& file, const std::set<std::string>& left_out, int version) {
  namespace fs = std::filesystem;
  const std::string old_file = file + ".older";
  fs::rename(file, old_file);
  sqlite_db::Db raw;
  ASSERT_EQ(sqlite_db::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, &raw), SQLITE_OK);
  sqlite3* db = raw.get();
  ASSERT_TRUE(sqlite_db::exec(db, ("ATTACH '" + old_file + "' AS old").c_str()));
  struct Object {
    std::string type, table, sql;
  };
  std::vector<Object> objects;
  sqlite_db::Stmt s;
  ASSERT_TRUE(sqlite_db::prepare(
      db, "SELECT type, tbl_name, sql FROM old.sqlite_master WHERE sql IS NOT NULL ORDER BY type = 'table' DESC", &s));
  while (sqlite3_step(s.get()) == SQLITE_ROW)
    objects.push_back({sqlite_db::column_text(s.get(), 0), sqlite_db::column_text(s.get(), 1),
                       sqlite_db::column_text(s.get(), 2)});
  s.reset();
  int app = 0;
  {
    sqlite_db::Stmt a;
    ASSERT_TRUE(sqlite_db::prepare(db, "PRAGMA old.application_id", &a));
    ASSERT_EQ(sqlite3_step(a.get()), SQLITE_ROW);
    app = sqlite3_column_int(a.get(), 0);
  }
  for (const Object& o : objects) {
    if (left_out.count(o.table) || o.table == "sqlite_sequence" || o.type != "table") continue;
    const std::string sql = o.sql + "; INSERT INTO main." + o.table + " SELECT * FROM old." + o.table;
    ASSERT_TRUE(sqlite_db::exec(db, sql.c_str())) << o.sql;
  }
  for (const Object& o : objects) {
    if (left_out.count(o.table) || o.type == "table") continue;
    // Earlier builds' checksum triggers updated every row written, with no WHEN.
    std::string sql = o.sql;
    const size_t when = sql.find(" WHEN NEW.crc IS ");
    if (o.type == "trigger" && when != std::string::npos) sql.erase(when, sql.find(" BEGIN ", when) - when);
    ASSERT_TRUE(sqlite_db::exec(db, sql.c_str())) << sql;
  }
  ASSERT_TRUE(sqlite_db::exec(db, "DETACH old"));
  ASSERT_TRUE(sqlite_db::set_application_id(db, app));
  ASSERT_TRUE(sqlite_db::set_user_version(db, version));
  raw.reset();
  fs::remove(old_file);
}

}  // namespace itemstore_older
