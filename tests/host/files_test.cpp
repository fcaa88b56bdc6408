/*
 * Exercises the catalog files end to end: entries are written, read back, replaced, refused and
 * damaged, and the places where libraries live are resolved. The fixture fills a request block,
 * opens it with xhoopen, passes records through xhowrit or xhoread and ends with xhoclos, so most
 * checks compare one string of ids and texts or a failure number. Damage is done behind the
 * catalog's back, through SQLite or the file system, before the same calls are tried again. The
 * last test needs no fixture and works on environment variables and the run's work directory.
 */
#include "host/stores/files.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/stores/libraries.h"
#include "host/core/log.h"
#include "host/core/narrowing.h"
#include "host/stores/sqlite_db.h"
#include "support/temp_libraries.h"

namespace {
namespace fs = std::filesystem;

// Lets a block built inside a call be passed by address. The temporary lives only to the end of
// the full expression, so the pointer must not be kept past that statement.
const FileNameBlock* ptr(const FileNameBlock& b) { return &b; }

// QUVUSER and QUVHELP in fresh temporary directories.
class CatalogFiles : public ::testing::Test {
 protected:
  // Library and catalog are padded with blanks to eight characters and must not be longer. The
  // name is not padded: name_length says how much of it counts. The type is copied as exactly
  // eight bytes, so callers pad it themselves.
  static FileNameBlock block(const char* library, const char* catalog, const char* name,
                             int32_t direction, const char* type = "TRANTAB ") {
    FileNameBlock b{};
    std::memset(b.library, ' ', 8);
    std::memset(b.catalog, ' ', 8);
    std::memcpy(b.library, library, std::strlen(library));
    std::memcpy(b.catalog, catalog, std::strlen(catalog));
    b.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(b.name, name, std::strlen(name));
    std::memcpy(b.type, type, 8);
    b.direction = direction;
    // The limit the tests lean on: a text of 16 bytes is accepted, one of 17 is refused.
    b.record_size = 16;
    return b;
  }

  // Writes an entry whose records are the given texts, ids 1, 2, ...
  static Status write(const FileNameBlock& b, const std::vector<std::string>& records) {
    HostFile* f = nullptr;
    Status s = xhoopen(&b, &f);
    if (failed(s)) return s;
    int32_t id = 0;
    // The status of each record is not looked at here, because xhoclos reports an earlier failed
    // write again.
    for (const auto& r : records) xhowrit(f, r.data(), size32(r.size()), ++id);
    return xhoclos(f);
  }

  // Reads an entry as "id:text" pieces, or the failure of the open.
  static std::string read(const FileNameBlock& b) {
    HostFile* f = nullptr;
    Status s = xhoopen(&b, &f);
    if (failed(s)) return "failed " + std::to_string(static_cast<uint32_t>(s));
    std::string out;
    // As large as record_size, so a record written through block() fits.
    char buffer[16];
    int32_t length = 0, id = 0;
    // The loop stops at the first status that is not 0. Only end_of_file is a proper end, so a
    // failure midway fails the test instead of passing as a shorter entry.
    while ((s = xhoread(f, buffer, sizeof buffer, &length, &id)) == 0)
      out += std::to_string(id) + ":" + std::string(buffer, static_cast<size_t>(length)) + " ";
    EXPECT_EQ(s, st::end_of_file);
    EXPECT_EQ(xhoclos(f), 0);
    return out;
  }

  testing_support::TempLibraries libraries_{"files", testing_support::TempLibraries::Help::present};
};

TEST_F(CatalogFiles, WritesAndReadsRecordsInOrderWithTheirIds) {
  // The empty text in the middle is a record of its own: it comes back as "2:" with length 0, and
  // "cde" keeps id 3.
  EXPECT_EQ(write(block("QUVUSER", "PROFILE", "danish", file_write), {"ab", "", "cde"}), 0);
  EXPECT_TRUE(fs::exists(libraries_.root() / "user" / "profile.ycat"));
  // Names compare without regard to case.
  EXPECT_EQ(read(block("quvuser", "profile", "DANISH", file_read)), "1:ab 2: 3:cde ");
  // The same name under another member type is another entry.
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "DANISH", file_read, "SOURCE  ")),
            "failed " + std::to_string(static_cast<uint32_t>(st::entry_not_found)));
}

TEST_F(CatalogFiles, RewritingReplacesAndAFailedWriteKeepsThePreviousVersion) {
  FileNameBlock w = block("QUVUSER", "PROFILE", "T1", file_write);
  // Two records first, then one: if rewriting only replaced matching ids, "2:older" would still
  // show up in the read.
  ASSERT_EQ(write(w, {"old", "older"}), 0);
  ASSERT_EQ(write(w, {"new"}), 0);
  FileNameBlock r = block("QUVUSER", "PROFILE", "T1", file_read);
  EXPECT_EQ(read(r), "1:new ");

  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(&w, &f), 0);
  // This record is accepted, but the next one is 17 bytes against a limit of 16. The close repeats
  // that failure and the whole write is dropped, "lost" included.
  EXPECT_EQ(xhowrit(f, "lost", 4, 1), 0);
  EXPECT_EQ(xhowrit(f, "seventeen bytes!!", 17, 2), file_st::record_too_long);
  EXPECT_EQ(xhoclos(f), file_st::record_too_long);
  EXPECT_EQ(read(r), "1:new ");
}

TEST_F(CatalogFiles, DefaultPlaceOfTablesIsTheUserProfileThenTheHelpLibrary) {
  // A table only in the help library is found there.
  ASSERT_EQ(write(block("QUVUSER", "PROFILE", "SHIPPED", file_write), {"h"}), 0);
  // The catalog is moved because the help library refuses writing. It also leaves the user library
  // without a profile catalog, so the blank request has to go on to the help library.
  fs::rename(libraries_.root() / "user" / "profile.ycat", libraries_.root() / "help" / "profile.ycat");
  EXPECT_EQ(read(block("", "", "SHIPPED", file_read)), "1:h ");
  // Written with a blank library: QUVUSER.PROFILE, read before the help library.
  ASSERT_EQ(write(block("", "", "MINE", file_write), {"u"}), 0);
  // Now SHIPPED exists in both libraries: the blank request must give "own", while naming QUVHELP
  // still gives "h".
  ASSERT_EQ(write(block("", "", "SHIPPED", file_write), {"own"}), 0);
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "MINE", file_read)), "1:u ");
  EXPECT_EQ(read(block("", "", "SHIPPED", file_read)), "1:own ");
  EXPECT_EQ(read(block("QUVHELP", "PROFILE", "SHIPPED", file_read)), "1:h ");
  EXPECT_EQ(read(block("", "", "NEITHER", file_read)),
            "failed " + std::to_string(static_cast<uint32_t>(st::entry_not_found)));
  // The help library is never written.
  HostFile* f = nullptr;
  EXPECT_EQ(xhoopen(ptr(block("QUVHELP", "PROFILE", "X", file_write)), &f), file_st::read_only);
}

TEST_F(CatalogFiles, BadRequestsAnswerClearFailures) {
  HostFile* f = nullptr;
  struct Case {
    FileNameBlock b;
    Status expected;
  };
  FileNameBlock long_name = block("QUVUSER", "PROFILE", "A", file_read);
  // The length claims 33 characters although only one was filled in; the open must refuse the
  // block on that.
  long_name.name_length = 33;
  FileNameBlock no_direction = block("QUVUSER", "PROFILE", "A", 3);
  // Malformed names are bad requests, while a well-formed name that leads nowhere is only not
  // found. A blank library is accepted together with a blank catalog, but not for the type OTHER,
  // and QUVUSER with a blank catalog is refused.
  const Case cases[] = {
      {block("../x", "PROFILE", "A", file_write), file_st::bad_request},
      {block("QUVUSER", "PRO/FILE", "A", file_write), file_st::bad_request},
      {block("QUVUSER", "PROFILE", "A'; DROP", file_write), file_st::bad_request},
      {block("QUVUSER", "PROFILE", "1ABC", file_write), file_st::bad_request},
      {block("QUVUSER", "", "A", file_write), file_st::bad_request},
      {block("", "", "A", file_write, "OTHER   "), file_st::bad_request},
      {long_name, file_st::bad_request},
      {no_direction, file_st::bad_request},
      {block("NOSUCH", "PROFILE", "A", file_read), st::entry_not_found},
      {block("QUVUSER", "PROFILE", "ABSENT", file_read), st::entry_not_found},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(xhoopen(&c.b, &f), c.expected) << std::string(c.b.name, 8);
    // No case opens anything, so f must stay null: a failed open hands out nothing to close.
    EXPECT_EQ(f, nullptr);
  }
  // The library name "../x" must not have created anything outside the user directory.
  EXPECT_FALSE(fs::exists(libraries_.root() / "x"));
  EXPECT_EQ(xhoopen(nullptr, &f), file_st::bad_request);
  EXPECT_EQ(xhoclos(nullptr), file_st::bad_request);
}

TEST_F(CatalogFiles, DirectionsAndRecordSizesAreChecked) {
  FileNameBlock w = block("QUVUSER", "PROFILE", "T2", file_write);
  ASSERT_EQ(write(w, {"0123456789abcdef"}), 0);
  HostFile* f = nullptr;
  ASSERT_EQ(xhoopen(ptr(block("QUVUSER", "PROFILE", "T2", file_read)), &f), 0);
  char small[4];
  // Starts at -1 so that the 0 checked below proves the failed read set it.
  int32_t length = -1, id = 0;
  EXPECT_EQ(xhowrit(f, "x", 1, 1), file_st::wrong_direction);
  // The record has 16 bytes and the buffer 4. The record is passed over, not kept for a retry: the
  // next read is already at the end. Unlike a failed write, neither this nor the wrong direction
  // makes the close fail.
  EXPECT_EQ(xhoread(f, small, sizeof small, &length, &id), file_st::record_too_long);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(xhoread(f, small, sizeof small, &length, &id), st::end_of_file);
  EXPECT_EQ(xhoclos(f), 0);

  ASSERT_EQ(xhoopen(&w, &f), 0);
  EXPECT_EQ(xhoread(f, small, sizeof small, &length, &id), file_st::wrong_direction);
  EXPECT_EQ(xhoclos(f), 0);
}

TEST_F(CatalogFiles, AFileThatIsNoCatalogIsAFailureNotAnEmptyCatalog) {
  // Nothing has been written yet in this test, so the directory must be made before the text file
  // can be put there.
  fs::create_directories(libraries_.root() / "user");
  std::ofstream(libraries_.root() / "user" / "profile.ycat") << "this is not a catalog at all, just text";
  HostFile* f = nullptr;
  EXPECT_EQ(xhoopen(ptr(block("QUVUSER", "PROFILE", "A", file_read)), &f), file_st::io_failed);
  EXPECT_EQ(xhoopen(ptr(block("QUVUSER", "PROFILE", "A", file_write)), &f), file_st::io_failed);
}

// A catalog that is there but damaged is an ERROR naming it, never an entry
// that was not stored: a row removed or renamed by hand, a catalog emptied
// or cut to nothing, a link to a file that is gone. An entry that was never
// stored in a whole catalog is only "not found".
TEST_F(CatalogFiles, ADamagedCatalogIsToldApartFromAnAbsentEntry) {
  const fs::path file = libraries_.root() / "user" / "profile.ycat";
  struct Case {
    const char* what;
    std::function<void()> damage;
  };
  // Returns the damage as a step to run later, since each case first builds a whole catalog. A
  // failed ASSERT leaves only the lambda, not the test.
  auto sql = [&](const char* statements) {
    return [&file, statements] {
      sqlite_db::Db db;
      // Without SQLITE_OPEN_CREATE a missing file is an error here, not a new empty database.
      ASSERT_EQ(sqlite_db::open(file.string(), SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
      ASSERT_TRUE(sqlite_db::exec(db.get(), statements)) << statements;
    };
  };
  // Renaming or retyping B leaves two entry rows, so comparing the number of rows alone would not
  // notice it; opening NEVER must fail all the same.
  const Case cases[] = {
      {"its entry row removed", sql("DELETE FROM entries WHERE name = 'B'")},
      {"its entry renamed", sql("UPDATE entries SET name = 'Z' WHERE name = 'B'")},
      {"its entry's type changed", sql("UPDATE entries SET type = 'SOURCE' WHERE name = 'B'")},
      {"every row removed", sql("DELETE FROM records; DELETE FROM entries")},
      {"its count row removed", sql("DELETE FROM catalog")},
      {"cut to nothing", [&] { fs::resize_file(file, 0); }},
      {"a link to nothing", [&] {
         // The link itself exists, but fs::exists follows it and answers false, so a plain
         // existence check would take this for a catalog not yet made.
         fs::remove(file);
         fs::create_symlink(libraries_.root() / "gone.ycat", file);
       }},
  };
  for (const Case& c : cases) {
    // Each case starts from a new catalog, so damage does not carry over.
    fs::remove_all(libraries_.root() / "user");
    ASSERT_EQ(write(block("QUVUSER", "PROFILE", "A", file_write), {"a"}), 0);
    ASSERT_EQ(write(block("QUVUSER", "PROFILE", "B", file_write), {"b"}), 0);
    const std::string absent = "failed " + std::to_string(static_cast<uint32_t>(st::entry_not_found));
    EXPECT_EQ(read(block("QUVUSER", "PROFILE", "NEVER", file_read)), absent);
    c.damage();
    std::string log;
    host_log_capture(&log);
    // B is read whole or not at all, never as an entry that was not stored.
    const std::string b = read(block("QUVUSER", "PROFILE", "B", file_read));
    // Both answers are right: with just the count row gone, for instance, B's own rows are
    // untouched. What must not come back is entry_not_found.
    EXPECT_TRUE(b == "1:b " || b == "failed " + std::to_string(static_cast<uint32_t>(file_st::io_failed)))
        << c.what << ": " << b;
    HostFile* f = nullptr;
    const FileNameBlock never = block("QUVUSER", "PROFILE", "NEVER", file_read);
    EXPECT_EQ(xhoopen(&never, &f), file_st::io_failed) << c.what;
    const FileNameBlock w = block("QUVUSER", "PROFILE", "C", file_write);
    EXPECT_EQ(xhoopen(&w, &f), file_st::io_failed) << c.what << ": written over";
    // Capturing ends before log, which is local to this pass of the loop, goes away.
    host_log_capture(nullptr);
    EXPECT_NE(log.find("ERROR: The "), std::string::npos) << c.what << ": " << log;
    EXPECT_NE(log.find("profile.ycat"), std::string::npos) << c.what << ": " << log;
  }
}

// A catalog of the version before the count is read as it is and counted
// when it is next written; from then on a row removed by hand is damage.
TEST_F(CatalogFiles, ACatalogOfTheVersionBeforeTheCountIsCountedWhenWritten) {
  const fs::path file = libraries_.root() / "user" / "profile.ycat";
  ASSERT_EQ(write(block("QUVUSER", "PROFILE", "A", file_write), {"a"}), 0);
  ASSERT_EQ(write(block("QUVUSER", "PROFILE", "B", file_write), {"b"}), 0);
  auto sql = [&](const char* statements) {
    sqlite_db::Db db;
    ASSERT_EQ(sqlite_db::open(file.string(), SQLITE_OPEN_READWRITE, &db), SQLITE_OK);
    ASSERT_TRUE(sqlite_db::exec(db.get(), statements)) << statements;
  };
  // Turns a freshly written catalog into the older form: no count table, and the version number
  // SQLite keeps for the application set back to 2.
  sql("DROP TABLE catalog; PRAGMA user_version = 2");
  const std::string absent = "failed " + std::to_string(static_cast<uint32_t>(st::entry_not_found));
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "B", file_read)), "1:b ");
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "NEVER", file_read)), absent);
  ASSERT_EQ(write(block("QUVUSER", "PROFILE", "C", file_write), {"c"}), 0);
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "A", file_read)), "1:a ");
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "C", file_read)), "1:c ");
  // The proof that writing C added the count: B's missing row now gives io_failed, where an
  // uncounted catalog could only say not found.
  sql("DELETE FROM entries WHERE name = 'B'");
  std::string log;
  host_log_capture(&log);
  EXPECT_EQ(read(block("QUVUSER", "PROFILE", "B", file_read)),
            "failed " + std::to_string(static_cast<uint32_t>(file_st::io_failed)));
  host_log_capture(nullptr);
  EXPECT_NE(log.find("profile.ycat"), std::string::npos) << log;
}

TEST(Libraries, KnownLibrariesAndTheRunsWorkDirectory) {
  setenv("YOL_USER", "/some/where", 1);
  EXPECT_EQ(host_library_path("quvuser"), "/some/where");
  unsetenv("YOL_USER");
  const char* home = getenv("HOME");
  // Copied, because the pointer from getenv may no longer be valid after setenv.
  const std::string saved = home ? home : "";
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(host_library_path("QUVUSER"), "/home/tester/.local/share/yol/user");
  if (home) setenv("HOME", saved.c_str(), 1);
  else unsetenv("HOME");
  unsetenv("YOL_HELP");
  // With YOL_HELP unset the help library has no place, and the answer is an empty path, the same
  // as for an unknown library.
  EXPECT_EQ(host_library_path("QUVHELP"), "");
  EXPECT_EQ(host_library_path("MYLIB"), "");
  EXPECT_TRUE(host_library_read_only("QuvHelp"));
  EXPECT_FALSE(host_library_read_only("WORK"));

  std::string work = host_library_path("WORK");
  ASSERT_FALSE(work.empty());
  EXPECT_TRUE(fs::is_directory(work));
  EXPECT_EQ(host_library_path("work"), work);
  // A file inside makes sure that the end removes a directory that is not empty.
  std::ofstream(fs::path(work) / "scratch") << "x";
  host_libraries_end();
  EXPECT_FALSE(fs::exists(work));
  // Asking again after the end makes a directory again, so a second end is needed to leave nothing
  // behind.
  std::string again = host_library_path("WORK");
  EXPECT_TRUE(fs::is_directory(again));
  host_libraries_end();
}
}  // namespace
