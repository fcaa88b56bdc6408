/*
 * Checks the command line in two layers. The first tests give parse_command_line tables of
 * argument lists and compare the fields it returns, without touching files. The CommandTest cases
 * call yol_main inside the test process: a program goes into a scratch directory, runs with its
 * log sent there, and is judged by exit status and log text. Since these runs share one process,
 * state left by one could reach the next, and one test looks for exactly that.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "host/core/log.h"
#include "host/parsing/tokens.h"

namespace {
namespace fs = std::filesystem;

// Parsing stops at the first error and keeps what it had by then: "a.yol b.yol" still yields
// a.yol, while "-x p.yol" yields no program because -x comes first.
TEST(CommandLineTest, Parses) {
  struct Case {
    std::vector<const char*> args;
    bool help, version;
    const char* log;
    const char* program;
    const char* error;
  } cases[] = {
      {{"yol", "p.yol"}, false, false, "", "p.yol", ""},
      {{"yol", "--log", "l.txt", "p.yol"}, false, false, "l.txt", "p.yol", ""},
      {{"yol", "p.yol", "--log=l.txt"}, false, false, "l.txt", "p.yol", ""},
      {{"yol", "--help"}, true, false, "", "", ""},
      {{"yol", "-h"}, true, false, "", "", ""},
      {{"yol", "--version"}, false, true, "", "", ""},
      {{"yol"}, false, false, "", "", "No program file was given."},
      {{"yol", "p.yol", "--log"}, false, false, "", "p.yol", "The option --log needs a file name."},
      {{"yol", "--log=", "p.yol"}, false, false, "", "", "The option --log needs a file name."},
      {{"yol", "a.yol", "b.yol"}, false, false, "", "a.yol", "Only one program file can be given."},
      {{"yol", "-x", "p.yol"}, false, false, "", "", "The option \"-x\" is not known."},
  };
  for (const Case& c : cases) {
    // The argument vectors do not end in a null pointer as a real argv does, so the parser must go
    // by the count alone.
    CommandLine line = parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    std::string where = c.args.size() > 1 ? c.args[1] : "(none)";
    EXPECT_EQ(line.max_program_size, kDefaultMaxProgramSize) << where;
    EXPECT_EQ(line.help, c.help) << where;
    EXPECT_EQ(line.version, c.version) << where;
    EXPECT_EQ(line.log, c.log) << where;
    EXPECT_EQ(line.program, c.program) << where;
    EXPECT_EQ(line.error, c.error) << where;
  }
}

// The value may be the next argument or follow "=". The name must match in full: --printer is
// refused, not read as --print with something after it.
TEST(CommandLineTest, PrintFileSetting) {
  struct Case {
    std::vector<const char*> args;
    const char* print;
    const char* error;
  } cases[] = {
      {{"yol", "--print", "p.lst", "p.yol"}, "p.lst", ""},
      {{"yol", "p.yol", "--print=p.lst", "--log", "l.txt"}, "p.lst", ""},
      {{"yol", "p.yol", "--print"}, "", "The option --print needs a file name."},
      {{"yol", "--print=", "p.yol"}, "", "The option --print needs a file name."},
      {{"yol", "--printer", "p.yol"}, "", "The option \"--printer\" is not known."},
  };
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(line.print, c.print) << c.args[1];
    EXPECT_EQ(line.error, c.error) << c.args[1];
  }
}

// A suffix scales by powers of 1024: 64k is 64 << 10 = 65536, and 2G is 2 << 30 = 2147483648,
// which needs the 64-bit operand because it does not fit a 32-bit int. The long row of nines
// overflows 64 bits by the time its G is applied, and must be refused rather than wrapped to a
// small size.
TEST(CommandLineTest, ProgramSizeSetting) {
  struct Case {
    std::vector<const char*> args;
    uint64_t size;
    const char* error;
  } cases[] = {
      {{"yol", "--max-program-size", "1000", "p.yol"}, 1000, ""},
      {{"yol", "--max-program-size=64k", "p.yol"}, 64 << 10, ""},
      {{"yol", "p.yol", "--max-program-size=2G"}, uint64_t{2} << 30, ""},
      {{"yol", "--max-program-size=", "p.yol"}, kDefaultMaxProgramSize,
       "The option --max-program-size needs a size in bytes (K, M or G may follow), not \"\"."},
      {{"yol", "--max-program-size=12X", "p.yol"}, kDefaultMaxProgramSize,
       "The option --max-program-size needs a size in bytes (K, M or G may follow), not \"12X\"."},
      {{"yol", "--max-program-size=99999999999999999999G", "p.yol"}, kDefaultMaxProgramSize,
       "The option --max-program-size needs a size in bytes (K, M or G may follow), not "
       "\"99999999999999999999G\"."},
      {{"yol", "--max-program-sizes=1", "p.yol"}, kDefaultMaxProgramSize,
       "The option \"--max-program-sizes=1\" is not known."},
  };
  for (const Case& c : cases) {
    CommandLine line = parse_command_line(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(line.error, c.error) << c.args[1];
    // A size is compared only where parsing succeeded; the rows with an error are judged by their
    // message.
    if (line.error.empty()) {
      EXPECT_EQ(line.max_program_size, c.size) << c.args[1];
    }
  }
}

// Runs the command in a scratch directory with the program text given.
class CommandTest : public ::testing::Test {
 protected:
  // The process id and the test name keep parallel runs apart. Clearing the directory first
  // matters when a killed run with the same id left files behind, since a stale log could be read
  // as this test's.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("yol_command_" + std::to_string(getpid()) + "_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // argv points into args, which is a copy that lives until the call returns. The program name is
  // supplied here, so yol({}) is a command without arguments.
  int yol(std::vector<std::string> args) {
    std::vector<const char*> argv{"yol"};
    for (const auto& a : args) argv.push_back(a.c_str());
    return yol_main(static_cast<int>(argv.size()), argv.data());
  }
  // The stream is a temporary, so the file is flushed and closed before the path is returned and
  // the command reads it.
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream((dir_ / name).string()) << text;
    return (dir_ / name).string();
  }
  std::string read(const std::string& name) {
    std::ifstream in((dir_ / name).string());
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string log_path() { return (dir_ / "log.txt").string(); }

  fs::path dir_;
};

TEST_F(CommandTest, CleanProgramExitsZeroAndLogsToTheLogFile) {
  std::string program = write("clean.yol", "%let x = 1;\n%put x is &x;\ntitle 'a';\n");
  EXPECT_EQ(yol({"--log", log_path(), program}), exit_status::clean);
  EXPECT_EQ(read("log.txt"), "x is 1\nNOTE: clean.yol ran without errors.\n");
}

TEST_F(CommandTest, FailedStatementExitsOneAfterRunningTheRest) {
  std::string program = write("bad.yol", "%put one;\nproc nothing;\nx;\nrun;\nwhat;\n%put two;\n");
  EXPECT_EQ(yol({"--log=" + log_path(), program}), exit_status::failed);
  EXPECT_EQ(read("log.txt"),
            "one\n"
            "ERROR: bad.yol line 2: Procedure \"NOTHING\" is not known.\n"
            "ERROR: bad.yol line 5: Statement \"WHAT\" is not known.\n"
            "two\n"
            "NOTE: bad.yol ran; 2 statements failed.\n");
}

TEST_F(CommandTest, RunsDoNotSeeEachOthersSymbols) {
  std::string first = write("first.yol", "%let left = over;\n");
  std::string second = write("second.yol", "%put &left;\n");
  // LEFT would resolve to "over" in the second run if macro variables outlived the first. The
  // second run also replaces the log, which is why only its own lines are expected.
  EXPECT_EQ(yol({"--log", log_path(), first}), exit_status::clean);
  EXPECT_EQ(yol({"--log", log_path(), second}), exit_status::clean);
  EXPECT_EQ(read("log.txt"),
            "WARNING: second.yol line 1: Apparent symbolic reference LEFT not resolved.\n&left\n"
            "NOTE: second.yol ran without errors.\n");
}

TEST_F(CommandTest, UnreadableProgramExitsTwoWithAClearError) {
  std::string missing = (dir_ / "missing.yol").string();
  EXPECT_EQ(yol({"--log", log_path(), missing}), exit_status::usage);
  // The log is already open when the program turns out to be unreadable, so the error can be
  // written to it.
  EXPECT_EQ(read("log.txt"),
            "ERROR: The program file \"" + missing + "\" cannot be read: No such file or directory.\n");
  EXPECT_EQ(yol({"--log", log_path(), dir_.string()}), exit_status::usage);
  EXPECT_EQ(read("log.txt"), "ERROR: The program file \"" + dir_.string() + "\" cannot be read: Is a directory.\n");
}

TEST_F(CommandTest, UsageErrorsExitTwo) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(yol({}), exit_status::usage);
  EXPECT_EQ(yol({"--frob", "p.yol"}), exit_status::usage);
  EXPECT_EQ(yol({"--log", (dir_ / "no" / "such" / "log.txt").string(), "p.yol"}), exit_status::usage);
  std::string program = write("keep.yol", "%put kept;\n");
  // Opening a log for writing would empty the program, so the clash has to be found before the
  // open; the read below shows that the text survived.
  EXPECT_EQ(yol({"--log", program, program}), exit_status::usage);
  EXPECT_EQ(read("keep.yol"), "%put kept;\n");  // the log never overwrites the program
  EXPECT_EQ(yol({"--print", program, program}), exit_status::usage);
  EXPECT_EQ(read("keep.yol"), "%put kept;\n");  // nor does the print file
  EXPECT_EQ(yol({"--log", log_path(), "--print", log_path(), program}), exit_status::usage);
  EXPECT_EQ(yol({"--print", (dir_ / "no" / "such" / "p.lst").string(), program}), exit_status::usage);
  // One capture covers all the runs above, so each search asks only that its message appeared
  // somewhere among them.
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is the program file; the log needs a file of its own.\n"), std::string::npos);
  EXPECT_NE(err.find("ERROR: No program file was given.\nUsage: yol [--log FILE] [--print FILE] [--max-program-size BYTES] [--max-macro-size BYTES] PROGRAM\n"), std::string::npos);
  EXPECT_NE(err.find("is the program file; the print needs a file of its own.\n"), std::string::npos);
  EXPECT_NE(err.find("is the log file; the print needs a file of its own.\n"), std::string::npos);
  EXPECT_NE(err.find("ERROR: The print file \""), std::string::npos);
  EXPECT_NE(err.find("ERROR: The option \"--frob\" is not known.\n"), std::string::npos);
  EXPECT_NE(err.find("cannot be opened: No such file or directory.\n"), std::string::npos);
}

TEST_F(CommandTest, HelpAndVersionGoToStandardOutput) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(yol({"--version"}), exit_status::clean);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "yol 0.1.0\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(yol({"--help"}), exit_status::clean);
  // rfind with position 0 can match only at the very start, so this asks that the output begins
  // with the usage line and leaves the rest open.
  EXPECT_EQ(::testing::internal::GetCapturedStdout().rfind("Usage: yol [--log FILE] [--print FILE] [--max-program-size BYTES] [--max-macro-size BYTES] PROGRAM\n", 0), 0u);
}
}  // namespace
