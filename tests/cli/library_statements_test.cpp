/*
 * Runs LIBNAME and FILENAME statements through the fixture, then asks the library and fileref
 * stores directly what is assigned. run returns the number of statements that failed, and log_
 * gathers their messages. Assignments could outlast a test, so TearDown clears the two names used
 * here. The fileref calls take the name padded with blanks to eight characters, while library
 * names are passed unpadded and in either case.
 */
#include <filesystem>
#include <string>

#include "host/stores/filerefs.h"
#include "host/stores/libraries.h"
#include "program_fixture.h"

using testing_support::ProgramFixture;

namespace {
class LibraryStatements : public ProgramFixture {
 protected:
  void TearDown() override {
    host_library_deassign("MINE");
    (void)xxrdasg("OUT     ");
    ProgramFixture::TearDown();
  }
  std::string dir_ = ::testing::TempDir();
};

TEST_F(LibraryStatements, LibnameAssignsAndClears) {
  EXPECT_EQ(run("libname mine '" + dir_ + "' access=readonly;"), 0) << log_;
  EXPECT_EQ(host_library_path("MINE"), dir_);
  EXPECT_TRUE(host_library_read_only("mine"));
  EXPECT_NE(log_.find("NOTE: Library MINE refers to"), std::string::npos) << log_;
  EXPECT_EQ(run("libname mine clear;"), 0);
  EXPECT_EQ(host_library_path("MINE"), "");
}

TEST_F(LibraryStatements, FilenameAssignsAPathATemporaryFileAndClears) {
  EXPECT_EQ(run("filename out '" + dir_ + "/report.html';"), 0) << log_;
  std::string path;
  ASSERT_EQ(xxrpath("OUT     ", &path), 0);
  EXPECT_EQ(path, dir_ + "/report.html");
  EXPECT_EQ(run("filename out '" + dir_ + "/r.html' encoding='utf-8';"), 0) << log_;
  int32_t code = 0;
  ASSERT_EQ(host_fileref_encoding("OUT     ", &code), 0);
  EXPECT_NE(code, 0);
  EXPECT_EQ(run("filename out temp;"), 0) << log_;
  // code still holds the non-zero value from the call above, so a 0 must have been written by this
  // one.
  ASSERT_EQ(host_fileref_encoding("OUT     ", &code), 0);
  EXPECT_EQ(code, 0) << "a new assignment starts without an encoding";
  ASSERT_EQ(xxrpath("OUT     ", &path), 0);
  EXPECT_TRUE(std::filesystem::exists(path)) << path;
  // Clearing a fileref that is no longer assigned is not an error: the second CLEAR neither fails
  // nor logs anything.
  EXPECT_EQ(run("filename out clear; filename out clear;"), 0);
  EXPECT_NE(xxrpath("OUT     ", &path), 0);
  EXPECT_EQ(log_, "");
}

// Each wrong statement fails alone, with an ERROR line, and assigns nothing.
TEST_F(LibraryStatements, WrongStatementsFailWithAnError) {
  const struct {
    std::string program;
    std::string error;
  } cases[] = {
      {"libname;", "needs a name"},
      {"libname mine;", "needs a quoted path"},
      {"libname mine '/no/such/dir/here';", "is not a directory"},
      {"libname mine '" + dir_ + "' access=write;", "takes only READONLY"},
      {"libname mine '" + dir_ + "' extra;", "does not take \"extra\""},
      {"libname work '" + dir_ + "';", "keeps for itself"},
      {"libname toolongname '" + dir_ + "';", "cannot be assigned"},
      {"filename 'x';", "needs a name"},
      {"filename ninechars 'x';", "is no fileref"},
      {"filename out;", "needs a quoted path"},
      {"filename out '';", "needs a quoted path"},
      {"filename out 'x' encoding='klingon';", "known encoding"},
      {"filename out 'x' encoding;", "known encoding"},
  };
  for (const auto& c : cases) {
    // log_ grows from run to run; without this, the ERROR of an earlier row could satisfy the
    // searches below.
    log_.clear();
    EXPECT_EQ(run(c.program), 1) << c.program;
    EXPECT_NE(log_.find("ERROR:"), std::string::npos) << c.program << "\n" << log_;
    EXPECT_NE(log_.find(c.error), std::string::npos) << c.program << "\n" << log_;
  }
  // Rows such as access=write name a directory that exists, so this shows that a bad option stops
  // the whole assignment and not just the option.
  EXPECT_EQ(host_library_path("MINE"), "");
  std::string path;
  EXPECT_NE(xxrpath("OUT     ", &path), 0);
}
}  // namespace
