// Hostile programs run by the yol command in a child process: each ends with
// its ERROR or WARNING naming the line, with its exit status, and without the
// child's peak memory passing a bound.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The test process's own environment. It is handed to each child, so a setenv or unsetenv in a
// test reaches the command started next.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// Peak resident memory the child may reach (the sanitizers' own use included).
constexpr long kMemoryLimitKb = 768 * 1024;

// The status is the exit status, 128 plus the signal number if a signal ended the child, or still
// -1 if the child could not be started, which no test expects.
struct Outcome {
  int status = -1;
  long peak_kb = 0;
  std::string log;
};

class HostileProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("yol-hostile-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Each call overwrites the same p.yol, so the expected messages can name it. Binary mode keeps
  // control bytes and line ends as given.
  std::string write_program(const std::string& text) {
    fs::path path = dir_ / "p.yol";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }

  // Starts the built command with its log in the scratch directory, waits for it to end, and only
  // then reads the log, so the text is complete. The child's standard streams are inherited, not
  // captured.
  Outcome run(const std::vector<std::string>& args) {
    std::string yol = std::string(YOL_BINARY_DIR) + "/cli/yol";
    std::string log = (dir_ / "log.txt").string();
    std::vector<std::string> all = {yol, "--log", log};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so nothing may be added to all from here on: a
    // reallocation would leave the pointers dangling. posix_spawn needs the null pointer at the
    // end.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome out;
    pid_t pid = 0;
    if (posix_spawn(&pid, yol.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return out;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child. What getrusage reports for children is the peak of
    // the largest so far, so one big run would spoil the figure for those after it.
    wait4(pid, &status, 0, &usage);
    // A child ended by SIGSEGV (11) comes out as 139, which cannot be mistaken for an expected 0,
    // 1 or 2.
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    out.peak_kb = usage.ru_maxrss;
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.log = text.str();
    return out;
  }

  fs::path dir_;
};

std::string repeated(const std::string& piece, size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(HostileProgramTest, EachEndsWithItsMessageWithinTheMemoryLimit) {
  struct Case {
    const char* name;
    // A function rather than a string, so that the texts of many megabytes are built one at a time
    // as the loop reaches them.
    std::function<std::string()> program;
    std::vector<std::string> options;
    // 0 where nothing worse than a warning is logged, 1 where a statement failed, 2 where the
    // program was not run at all.
    int status;
    std::string expected;  // a line the log holds
  } cases[] = {
      {"a 64 KB value referenced 10,000 times",
       [] { return "%let b=" + std::string(65000, 'x') + ";\n%put " + repeated("&b", 10000) + ";\n"; },
       {}, 1,
       "ERROR: p.yol line 2: The macro references of the statement substitute more than 16777216 characters; it "
       "and the rest of the program are not run.\n"},
      {"a macro bound met, then a million statements that meet it again",
       [] { return "%let b=" + std::string(65000, 'x') + ";\n" + repeated("%put " + repeated("&b", 300) + ";\n", 1000); },
       {}, 1, "characters; it and the rest of the program are not run.\n"},
      {"a value doubled until it cannot be held",
       [] { return "%let a=xxxxxxxx;\n" + repeated("%let a=&a&a;\n", 20) + "%put done;\n"; },
       {}, 1, "ERROR: p.yol line 14: The value of A is longer than 65534 characters.\n"},
      {"200,000 unresolved references",
       [] { return "%put\n" + repeated("&x ", 200000) + ";\n"; }, {}, 0,
       "WARNING: p.yol line 2: Apparent symbolic reference X not resolved.\n"},
      {"a statement longer than a statement may be",
       [] { return "%put ok;\n%put " + std::string((32u << 20) + 10, 'y') + ";\n%put after;\n"; }, {}, 1,
       "ERROR: p.yol line 2: The statement is longer than 33554432 characters, as written or with its macro "
       "references substituted; it was not run.\nafter\n"},
      {"a program larger than the setting", [] { return std::string(3000, ';'); }, {"--max-program-size", "2K"}, 2,
       "is larger than 2048 bytes (--max-program-size); it was not run.\n"},
      {"a comment left open at the end", [] { return "%put ok;\n\n/* never closed\n"; }, {}, 0,
       "ok\nWARNING: p.yol line 3: A comment is not closed at the end of the program.\n"},
      {"a statement left open at the end", [] { return "%put ok;\n%put never\n"; }, {}, 0,
       "ok\nWARNING: p.yol line 2: The last statement has no \";\" at the end of the program; it was not run.\n"},
      {"a line past what a position word holds",
       [] { return std::string(8400000, '\n') + "bogus;\n"; }, {}, 1,
       "ERROR: p.yol line 8400001: Statement \"BOGUS\" is not known.\n"},
      {"an unresolved reference past what a position word holds",
       [] { return "%put a\n" + std::string(8400000, '\n') + "&late;\n"; }, {}, 0,
       "WARNING: p.yol line 8400002: Apparent symbolic reference LATE not resolved.\n"},
      {"control bytes and NULs", [] { return std::string("%put a\x1B[2Jb\0c\rd;\n", 17); }, {}, 0,
       "a\\x1B[2Jb\\x00c\\x0Dd\n"},
      {"a 100,000-character option name", [] { return "options " + std::string(100000, 'q') + ";\n"; }, {}, 1,
       "ERROR: p.yol line 1: Option \"" + std::string(64, 'Q') + "\"... (100000 characters) is not known.\n"},
      {"an over-long DEBUG value", [] { return "options debug=" + std::string(5000, 'd') + ";\n"; }, {}, 1,
       "ERROR: p.yol line 1: The value of option \"DEBUG\" is longer than 4096 characters.\n"},
      {"an over-long VALIDVARNAME value", [] { return "options validvarname=anyanyany;\n"; }, {}, 1,
       "ERROR: p.yol line 1: The value of option \"VALIDVARNAME\" is longer than 8 characters.\n"},
      {"more distinct macro variables than their bound",
       [] {
         std::string p;
         for (int i = 0; i < 20000; ++i) p += "%let v" + std::to_string(i) + "=x;\n";
         return p;
       },
       {"--max-macro-size", "1M"}, 1,
       "ERROR: p.yol line 14926: The macro variable V14925 is not set: the macro variables would take more than "
       "1048576 bytes (--max-macro-size); the rest of the program is not run.\n"},
      {"a 1 MB heading",
       [] {
         return "proc template;\n  define table t.long;\n    column a;\n    define header h;\n      text '" +
                std::string(1 << 20, 'h') + "';\n    end;\n  end;\nrun;\n";
       },
       {}, 1,
       "ERROR: p.yol line 5 column 12: The text of 1048576 characters is longer than the 4079 characters a "
       "template text may hold.\n"},
      {"a 20 MB literal",
       [] {
         // The opening quote stands after six blanks, "put" and one blank, hence column 11; 20u <<
         // 20 is 20971520.
         return "proc template;\n  define tagset t.t;\n    define event doc;\n      put '" +
                std::string(20u << 20, 'l') + "';\n    end;\n  end;\nrun;\n";
       },
       {}, 1,
       "ERROR: p.yol line 4 column 11: The text of 20971520 characters is longer than the 4079 characters a "
       "template text may hold.\n"},
      {"a selection count past 32 bits", [] { return "YOL SELECT table#3000000000;\n"; }, {}, 1,
       "ERROR: The number 3000000000 at line 1 column 18 is out of range"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(write_program(c.program()));
    Outcome out = run(args);
    EXPECT_EQ(out.status, c.status) << c.name << "\n" << out.log.substr(0, 2000);
    EXPECT_NE(out.log.find(c.expected), std::string::npos) << c.name << "\n" << out.log.substr(0, 2000);
    EXPECT_LT(out.peak_kb, kMemoryLimitKb) << c.name;
    // A macro bound is met once: its ERROR is the last line of the program's.
    if (c.expected.find("rest of the program") != std::string::npos) {
      // The row with 1000 %put statements depends on this: each would substitute 300 * 65000 =
      // 19500000 characters, past 16777216, yet only the first may report it.
      EXPECT_EQ(count_of(out.log, "ERROR:"), 1u) << c.name << "\n" << out.log.substr(0, 2000);
    }
  }
}

TEST_F(HostileProgramTest, ADeviceOrADirectoryIsNotRead) {
  // /dev/zero never comes to an end, so it is the size bound that has to stop the command; 1M is
  // the 1048576 of the message.
  Outcome zero = run({"--max-program-size", "1M", "/dev/zero"});
  EXPECT_EQ(zero.status, 2);
  EXPECT_NE(zero.log.find("\"/dev/zero\" is larger than 1048576 bytes"), std::string::npos) << zero.log;
  Outcome directory = run({dir_.string()});
  EXPECT_EQ(directory.status, 2);
  EXPECT_NE(directory.log.find("cannot be read: Is a directory."), std::string::npos) << directory.log;
}

// Not hostile, but run the same way: the command finds the build's shipped
// templates by itself, and YOL_HELP set to another directory replaces them.
TEST_F(HostileProgramTest, ShippedTemplatesComeFromTheBuildUnlessYolHelpNamesOthers) {
  const std::string program =
      write_program("YOL SELECT ALL;\nproc yoltest;\n  case yoldata_proc_example;\nrun;\n");
  const std::string missing = "The template common.basic_table could not be restored.";
  // A setting inherited from the shell would hide the build's own templates, so it is dropped
  // before the first run.
  unsetenv("YOL_HELP");
  Outcome built = run({program});
  EXPECT_EQ(built.status, 0) << built.log;
  // Both runs are searched for the same text, so its absence here carries weight: the second run
  // shows that the message does appear when the templates are not found.
  EXPECT_EQ(built.log.find(missing), std::string::npos) << built.log;

  const fs::path empty = dir_ / "help";
  fs::create_directories(empty);
  // Removed again right after the run and before the checks, so that later tests in this process
  // do not inherit the empty directory.
  setenv("YOL_HELP", empty.c_str(), 1);
  Outcome other = run({program});
  unsetenv("YOL_HELP");
  EXPECT_NE(other.status, 0);
  EXPECT_NE(other.log.find("ERROR: " + missing), std::string::npos) << other.log;
}

// The lines a procedure prints go to the --print file, apart from the log;
// without the option they go to standard output.
TEST_F(HostileProgramTest, PrintedLinesGoToThePrintFile) {
  const std::string program = write_program("proc yoltest;\n  case yolstring1;\nrun;\n");
  const fs::path print = dir_ / "print.lst";
  Outcome out = run({"--print", print.string(), program});
  EXPECT_EQ(out.status, 0) << out.log;
  std::ifstream in(print, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("FOO\nFOO2\nFOO3\n"), std::string::npos) << text.str();
  EXPECT_EQ(out.log.find("FOO2"), std::string::npos) << out.log;
}
}  // namespace

namespace {
// A file that cannot be opened gives an empty string, which then fails the callers' count of
// endings or marks.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}


// Output files that fail: each case ends with one ERROR naming the file and
// why, exit status 1, and no file that ends as if it were complete.
TEST_F(HostileProgramTest, AFailingOutputFileIsOneErrorAndNoCompleteLookingFile) {
  const std::string d = dir_.string();
  // This must be the path that run passes to --log, or the row that names the log would test an
  // ordinary file.
  const std::string log = d + "/log.txt";
  const std::string table = "proc yoltest;\n  case yoltable2 yoltable3;\nrun;\n";
  struct Case {
    const char* name;
    std::string program;
    std::string expected;  // the ERROR's text
    std::string whole;     // a file the first writer ended whole and alone ("" none)
  } cases[] = {
      {"a disk that stays full", "YOL HTML BODY='/dev/full';\n" + table + "YOL HTML CLOSE;\n",
       "ERROR: The file /dev/full could not be written: No space left on device. Its output stops here.\n", ""},
      {"a directory that is not there", "YOL HTML BODY='" + d + "/nodir/e.html';\n" + table + "YOL HTML CLOSE;\n",
       "ERROR: p.yol line 1: The file " + d + "/nodir/e.html could not be opened: No such file or directory.\n", ""},
      {"two destinations on one file",
       "YOL HTML BODY='" + d + "/d.html';\nYOL HTML(ID=two) BODY='" + d + "/d.html';\n" + table + "YOL _ALL_ CLOSE;\n",
       "ERROR: p.yol line 2: The file " + d + "/d.html is written already by HTML; HTML(two) cannot write it too.\n",
       d + "/d.html"},
      {"a body that names the log", "YOL HTML BODY='" + log + "';\n" + table + "YOL HTML CLOSE;\n",
       "ERROR: p.yol line 1: The file " + log + " is written already by the log; HTML cannot write it too.\n", ""},
  };
  for (const Case& c : cases) {
    // The rows share the directory, so a d.html from an earlier row must not be taken for this
    // one's.
    fs::remove(dir_ / "d.html");
    Outcome out = run({write_program(c.program)});
    EXPECT_EQ(out.status, 1) << c.name << "\n" << out.log;
    EXPECT_NE(out.log.find(c.expected), std::string::npos) << c.name << "\n" << out.log;
    // The program goes on to its table and CLOSE statements after the failure, and these must not
    // report the file a second time.
    EXPECT_EQ(count_of(out.log, "ERROR:"), 1u) << c.name << "\n" << out.log;
    EXPECT_NE(out.log.find("p.yol ran; 1 statement failed."), std::string::npos) << c.name << "\n" << out.log;
    if (c.whole.empty()) continue;
    const std::string shared = slurp(c.whole);
    // One ending means that only the first destination wrote the file. Two writers with offsets of
    // their own could leave a second ending, or a gap that reads as NUL bytes.
    EXPECT_EQ(count_of(shared, "</HTML>"), 1u) << c.name;
    EXPECT_EQ(shared.find('\0'), std::string::npos) << c.name;
  }
}
}  // namespace

namespace {
// The destinations that write a temporary file and rename it onto their
// target are writers like the others: a file another writer (or the log)
// has is refused, and so is a target that is no regular file, which stays
// what it was.
TEST_F(HostileProgramTest, ARenamingWriterReplacesOnlyARegularFileNoOtherWriterHas) {
  const std::string d = dir_.string();
  const std::string log = d + "/log.txt";
  const std::string table = "proc yoltest;\n  case yoltable2;\nrun;\n";
  const std::string fifo = d + "/pipe";
  struct Case {
    const char* name;
    std::string program;
    std::string expected;  // the ERROR's text
  } cases[] = {
      {"a PDF on the HTML body",
       "YOL HTML BODY='" + d + "/k.html';\nYOL PDF FILE='" + d + "/k.html';\n" + table + "YOL _ALL_ CLOSE;\n",
       "The file " + d + "/k.html is written already by HTML; PDF cannot write it too.\n"},
      {"an RTF file on the log", "YOL RTF FILE='" + log + "';\n" + table + "YOL RTF CLOSE;\n",
       "The file " + log + " is written already by the log; RTF cannot write it too.\n"},
      {"an RTF file on a FIFO", "YOL RTF FILE='" + fifo + "';\n" + table + "YOL RTF CLOSE;\n",
       "The file " + fifo + " is not a regular file; RTF does not replace it.\n"},
      {"a PS file on a FIFO", "YOL PS FILE='" + fifo + "';\n" + table + "YOL PS CLOSE;\n",
       "The file " + fifo + " is not a regular file; PS does not replace it.\n"},
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "k.html");
    fs::remove(fifo);
    // Made afresh for each row, after the remove above because mkfifo fails on a path that exists.
    // Nothing reads the FIFO, so a command that opened it for writing in the usual way would
    // block, and run would wait for it without end.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Outcome out = run({write_program(c.program)});
    EXPECT_EQ(out.status, 1) << c.name << "\n" << out.log;
    EXPECT_NE(out.log.find(c.expected), std::string::npos) << c.name << "\n" << out.log;
    // A rename onto this path would have left a regular file here.
    EXPECT_TRUE(fs::is_fifo(fifo)) << c.name;
    // The start of a PDF or RTF file in the log would mean that the refused destination had
    // written to it all the same.
    EXPECT_EQ(out.log.find("%PDF"), std::string::npos) << c.name;
    EXPECT_EQ(out.log.find("{\\rtf"), std::string::npos) << c.name;
    // Only the first row makes k.html. There the HTML destination must still have ended its file
    // whole, although PDF was refused the same path.
    if (fs::exists(dir_ / "k.html")) {
      EXPECT_EQ(count_of(slurp((dir_ / "k.html").string()), "</HTML>"), 1u) << c.name;
    }
    for (const auto& entry : fs::directory_iterator(dir_)) {  // no temporary file is left
      const std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.find(".yol-") == std::string::npos && !name.ends_with(".part")) << c.name << " " << name;
    }
  }
}
}  // namespace

namespace {
// The cases that add a title line run any number of times in one step: once
// the ten title lines are in use, the eleventh run still writes its table.
TEST_F(HostileProgramTest, TitledCasesRunMoreTimesThanThereAreTitleLines) {
  std::string cases;
  // Twelve pairs make 24 cases in one step, which passes ten title lines even if only one case of
  // a pair adds a title.
  for (int i = 0; i < 12; ++i) cases += " yoltable5 yoltable6";
  const std::string program =
      "YOL HTML BODY='" + dir_.string() + "/t.html';\nproc yoltest;\n  case" + cases + ";\nrun;\nYOL HTML CLOSE;\n";
  Outcome out = run({write_program(program)});
  EXPECT_EQ(out.status, 0) << out.log;
  EXPECT_EQ(count_of(out.log, "ERROR"), 0u) << out.log;
  // One _DBL_ for each of the 12 pairs shows that the later runs wrote their tables too.
  EXPECT_EQ(count_of(slurp((dir_ / "t.html").string()), "_DBL_"), 12u);
}
}  // namespace
