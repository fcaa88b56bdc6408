// The statements of every shipped tagset write the same bytes and the same
// log whether their lists run in the prepared form or are read statement by
// statement as they run (the diagnostic option tagset_unprepared): each
// destination writes the self-test's tables, notes, a report table with
// spanning headings and a crosstab under titles and a footnote, once each way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/program_run.h"

namespace {
using testing_support::ProgramRun;

struct Destination {
  const char* statement;  // what follows YOL to open it
  const char* close;      // what follows YOL to close it
};

constexpr Destination kDestinations[] = {
    {"CSV FILE='out'", "CSV CLOSE"},
    {"CSVALL FILE='out'", "CSVALL CLOSE"},
    {"MARKUP FILE='out'", "MARKUP CLOSE"},
    {"DOCBOOK FILE='out'", "DOCBOOK CLOSE"},
    {"HTML4 FILE='out'", "HTML4 CLOSE"},
    {"PHTML FILE='out'", "PHTML CLOSE"},
    {"HTMLCSS FILE='out' STYLESHEET='out.css'", "HTMLCSS CLOSE"},
    {"CHTML FILE='out'", "CHTML CLOSE"},
    {"IMODE FILE='out'", "IMODE CLOSE"},
    {"MSOFFICE2K FILE='out'", "MSOFFICE2K CLOSE"},
    {"LATEX FILE='out'", "LATEX CLOSE"},
    {"TROFF FILE='out'", "TROFF CLOSE"},
    {"WML FILE='out'", "WML CLOSE"},
    {"WMLOLIST FILE='out'", "WMLOLIST CLOSE"},
    {"QUVREPORT FILE='out'", "QUVREPORT CLOSE"},
    {"WORD FILE='out'", "WORD CLOSE"},
};

std::string program(const Destination& d, bool unprepared) {
  std::string p = unprepared ? "options nodate debug=(tagset_unprepared);\n" : "options nodate;\n";
  p += "title 'Tables {of} the \\ self-test & <more>';\nfootnote 'A \"footnote\"';\n";
  p += "YOL " + std::string(d.statement) + ";\n";
  p += "proc yoltest;\n  case yolnote1 yoltable2 yoltable3 yoltable4 yoltable5 yoltable6 yolreport1 yolfreq1;\nrun;\n";
  p += "YOL " + std::string(d.close) + ";\n";
  return p;
}

// Every file the run wrote (not the user folder), by name, with its bytes.
std::map<std::string, std::string> written_files() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

void remove_written(const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) std::filesystem::remove(name);
}

// Where two texts part, with what follows there in each; "" when they are the same.
std::string first_difference(const std::string& a, const std::string& b) {
  if (a == b) return {};
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "at byte " + std::to_string(at) + ": \"" + a.substr(at, 60) + "\" against \"" + b.substr(at, 60) + "\"";
}

// The log without the line of the OPTIONS statement, which names the option.
std::string log_without_options(const std::string& log) {
  std::istringstream in(log);
  std::string line, out;
  while (std::getline(in, line))
    if (line.find("options nodate") == std::string::npos) out += line + '\n';
  return out;
}

using PreparedForms = ProgramRun;

TEST_F(PreparedForms, EveryShippedTagsetWritesTheSameBytesAndLogEitherWay) {
  for (const Destination& d : kDestinations) {
    SCOPED_TRACE(d.statement);
    log_.clear();
    const int32_t interpreted_status = run(program(d, true));
    const std::map<std::string, std::string> interpreted = written_files();
    const std::string interpreted_log = log_without_options(log_);
    remove_written(interpreted);
    log_.clear();
    const int32_t prepared_status = run(program(d, false));
    const std::map<std::string, std::string> prepared = written_files();
    const std::string prepared_log = log_without_options(log_);
    remove_written(prepared);
    EXPECT_EQ(prepared_status, interpreted_status);
    ASSERT_TRUE(prepared.count("out"));
    EXPECT_GT(prepared.at("out").size(), 200u);
    ASSERT_EQ(prepared.size(), interpreted.size());
    for (const auto& [name, bytes] : prepared) {
      ASSERT_TRUE(interpreted.count(name)) << name;
      EXPECT_EQ(first_difference(bytes, interpreted.at(name)), "") << name;
    }
    EXPECT_EQ(first_difference(prepared_log, interpreted_log), "") << "the log";
  }
}
}  // namespace
