// The OUTPUT destination through the output statement, as a program uses it:
// MATCH_ALL naming with its macro variable, PERSIST across procedures, a
// request nothing filled, duplicates, data sets kept open, the common
// variables, and a library that cannot be written. Data sets are read back
// with the host's reader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/statement_table.h"
#include "host/stores/datasets.h"
#include "host/formats/format_values.h"
#include "host/core/log.h"
#include "support/data_set_reader.h"

namespace {
namespace fs = std::filesystem;

using DataSetRead = testing_support::DataSetContents;

class OutputDataSets : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("YOL_HELP", YOL_TEST_HELP_DIR, 0);
    fs::create_directories(dir_ / "user");
    setenv("YOL_USER", (dir_ / "user").c_str(), 1);
    old_ = fs::current_path();
    fs::current_path(dir_);
    host_log_capture(&log_);
  }
  void TearDown() override {
    host_log_capture(nullptr);
    fs::current_path(old_);
    unsetenv("YOL_USER");
    fs::remove_all(dir_);
  }

  int32_t run(const std::string& program) {
    log_.clear();
    return run_program_text("ds.yol", program, standard_statements());
  }

  bool exists(const std::string& member) const { return fs::exists(dir_ / "user" / (member + ".ydat")); }

  // The lines %PUT wrote, in order.
  std::vector<std::string> put_lines() const {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < log_.size()) {
      const size_t end = log_.find('\n', at);
      const std::string line = log_.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.rfind("=", 0) == 0) lines.push_back(line.substr(1));
      at = end == std::string::npos ? log_.size() : end + 1;
    }
    return lines;
  }

  size_t count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = log_.find(text); at != std::string::npos; at = log_.find(text, at + 1)) ++n;
    return n;
  }

  static DataSetRead read(const std::string& member) { return testing_support::read_data_set("QUVUSER", member); }

  fs::path dir_ = fs::temp_directory_path() / ("yol-dsout-" + std::to_string(::getpid()));
  fs::path old_;
  std::string log_;
};

std::string read_file(const fs::path& p) {
  std::string text;
  if (FILE* f = std::fopen(p.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

constexpr const char* kThreeTables = "proc yoltest; case yoltable3; case yoltable3; case yoltable3; run;\n";

TEST_F(OutputDataSets, MatchAllNamesEachDataSetAndListsThem) {
  const std::string m32(32, 'm');
  struct Case {
    std::string request;
    std::vector<std::string> files;  // under QUVUSER, or paths
    std::string macro;
  } cases[] = {
      {"quvuser.mydata", {"mydata", "mydata1", "mydata2"}, "quvuser.mydata quvuser.mydata1 quvuser.mydata2"},
      {"quvuser.mydata5", {"mydata5", "mydata6", "mydata7"}, "quvuser.mydata5 quvuser.mydata6 quvuser.mydata7"},
      {"quvuser." + m32,
       {m32, std::string(31, 'm') + "1", std::string(31, 'm') + "2"},
       "quvuser." + m32 + " quvuser." + std::string(31, 'm') + "1 quvuser." + std::string(31, 'm') + "2"},
      {"\"out/rpt.dat\"", {"out/rpt.dat", "out/rpt1.dat", "out/rpt2.dat"}, "\"out/rpt.dat\" \"out/rpt1.dat\" \"out/rpt2.dat\""},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(run("YOL OUTPUT Test1(MATCH_ALL=names) = " + c.request + ";\n" + kThreeTables + "%put =&names;\n"), 0)
        << log_;
    EXPECT_EQ(put_lines(), std::vector<std::string>{c.macro}) << log_;
    for (const std::string& f : c.files) {
      const bool path = f.find('/') != std::string::npos;
      EXPECT_TRUE(path ? fs::exists(dir_ / f) : exists(f)) << f;
      if (!path) {
        EXPECT_EQ(read(f).rows.size(), 7u) << f;  // one data set per table, each whole
      }
    }
  }
  ASSERT_EQ(run("YOL OUTPUT Test1(MATCH_ALL=names DSCOUNT) = quvuser.sum5;\n" + std::string(kThreeTables) +
                "%put =&names;\n"),
            0);
  EXPECT_EQ(put_lines(), std::vector<std::string>{"quvuser.sum 5 3"}) << log_;
}

// A request without MATCH_ALL keeps its data set open: the outputs of the
// step are appended. PERSIST=PROC keeps it over procedures, with _Proc_ and
// _Run_ first; without PERSIST and with PERSIST=RUN the request ends with
// the procedure. A request nothing filled stays registered.
TEST_F(OutputDataSets, PersistModesAcrossProcedures) {
  ASSERT_EQ(run("YOL OUTPUT Test1 = quvuser.none;\n"
                "YOL OUTPUT Test1(PERSIST=RUN) = quvuser.run;\n"
                "YOL OUTPUT Test1(PERSIST=PROC) = quvuser.proc;\n"
                "YOL OUTPUT Never = quvuser.never;\n"
                "proc yoltest; case yoltable3; case yoltable3; run;\n"
                "proc yoltest; case yoltable3; run;\n"
                "YOL OUTPUT SHOW;\n"
                "YOL OUTPUT CLOSE;\n"),
            0)
      << log_;
  EXPECT_EQ(read("none").rows.size(), 14u);
  const DataSetRead run_only = read("run");
  EXPECT_EQ(run_only.names, (std::vector<std::string>{"_Run_", "_DBL_"}));
  EXPECT_EQ(run_only.rows.size(), 14u);
  const DataSetRead proc = read("proc");
  EXPECT_EQ(proc.names, (std::vector<std::string>{"_Proc_", "_Run_", "_DBL_"}));
  ASSERT_EQ(proc.rows.size(), 21u);  // both procedures' tables
  EXPECT_EQ(proc.rows.front()[0], "YOLTEST ");
  EXPECT_EQ(proc.rows.front()[1], "1");
  EXPECT_FALSE(exists("never"));
  EXPECT_NE(log_.find("Never =quvuser.never"), std::string::npos) << log_;  // still listed after both steps
  EXPECT_EQ(count("Output Never was not created"), 1u) << log_;
}

TEST_F(OutputDataSets, ADuplicateRequestKeepsTheFirst) {
  ASSERT_EQ(run("YOL OUTPUT Test1(MATCH_ALL=first) = quvuser.dup;\n"
                "YOL OUTPUT Test1(MATCH_ALL=second) = QUVUSER.DUP;\n"
                "YOL OUTPUT SHOW;\n" +
                std::string(kThreeTables) + "%put =&first;\n"),
            0)
      << log_;
  EXPECT_EQ(count("has this data set requested already"), 1u) << log_;
  EXPECT_NE(log_.find("1. Test1 (MATCH_ALL=first)=quvuser.dup"), std::string::npos) << log_;
  EXPECT_EQ(log_.find("MATCH_ALL=second)"), std::string::npos) << log_;
  EXPECT_EQ(put_lines(), std::vector<std::string>{"quvuser.dup quvuser.dup1 quvuser.dup2"}) << log_;
}

// A library that is not there: one error for the request, whatever the
// number of outputs, and the other destinations go on.
TEST_F(OutputDataSets, ALibraryThatCannotBeWrittenFailsOnce) {
  for (const char* options : {"", "(MATCH_ALL=names)"}) {
    run(std::string("YOL OUTPUT Test1") + options + " = nosuch.kept;\nYOL HTML BODY='beside.html';\n" +
        "proc yoltest; case yoltable3; case yoltable3; run;\nYOL HTML CLOSE;\nYOL OUTPUT SHOW;\n");
    EXPECT_EQ(count("ERROR"), 1u) << log_;
    EXPECT_EQ(count("cannot write the data set nosuch.kept: the library nosuch is not assigned"), 1u) << log_;
    EXPECT_EQ(log_.find("=nosuch.kept"), std::string::npos) << log_;  // the request was let go
    EXPECT_NE(read_file(dir_ / "beside.html").find("_DBL_"), std::string::npos);
  }
}
}  // namespace

namespace {
// A data set kept open is joined by the next output of its request. An output
// whose columns are not the data set's variables is left out of it with one
// ERROR; the data set keeps what was written and still takes the outputs
// that have its variables; the other destinations get every table.
TEST_F(OutputDataSets, AJoiningOutputWithOtherColumnsIsLeftOutAndTheDataSetStaysOpen) {
  ASSERT_NE(run("YOL OUTPUT Test1 = quvuser.kept;\nYOL CSV FILE='beside.csv';\n"
                "proc yoltest; case yoltable3; case yoltable2; case yoltable3; run;\nYOL CSV CLOSE;\n"),
            0);
  EXPECT_EQ(count("ERROR"), 1u) << log_;
  EXPECT_EQ(count("cannot append an output to the data set quvuser.kept: its columns are not the data set's variables"),
            1u)
      << log_;
  const DataSetRead kept = read("kept");
  EXPECT_EQ(kept.names, std::vector<std::string>{"_DBL_"});
  ASSERT_EQ(kept.rows.size(), 14u);  // both yoltable3 tables, in order
  const DataSetRead one = [this] {
    EXPECT_EQ(run("YOL OUTPUT Test1 = quvuser.one;\nproc yoltest; case yoltable3; run;\n"), 0) << log_;
    return read("one");
  }();
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(kept.rows[i], one.rows[i % 7]) << i;
  const std::string csv = read_file(dir_ / "beside.csv");
  size_t tables = 0;  // every table reached the CSV destination
  for (size_t at = csv.find("\"_DBL_\""); at != std::string::npos; at = csv.find("\"_DBL_\"", at + 1)) ++tables;
  EXPECT_EQ(tables, 3u) << csv;
}
}  // namespace
