// The statements of every shipped tagset write the same bytes and the same
// log whether their lists run in the prepared form or are read statement by
// statement as they run (the diagnostic option tagset_unprepared): each
// destination writes the self-test's tables, notes, a report table with
// spanning headings and a crosstab under titles and a footnote, once each way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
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

// A tagset of the prepared form's cases, on the CSV tagset: an event of the
// parent redefined, a trigger that sets a variable a later event reads, a
// memory variable changed between cells, comparisons with a number of texts,
// numbers, missing and absent values, EVAL of an event variable and of a
// memory variable, EXISTS, ANY, CMP and CONTAINS over every kind of operand,
// a block with branches, and a statement the form leaves to the interpreter
// (a macro variable) among prepared ones.
constexpr const char* kCasesTagset = R"(proc template;
  define tagset tagsets.prepcases;
    parent = tagsets.csv;
    define event row;
      start:
        unset $cell_separator;
        set $row_mark 'r';
        eval $cells 0;
      finish:
        put ' cells=' $cells ' last=' $last_value nl;
    end;
    define event data;
      start:
        trigger mark_cell;
        trigger csv_value;
        put '[big]' / if $width > 3;
        put '[one]' / if $span = 1;
        put '[neg]' / if $neg < 0;
        put '[absent]' / if $never_set = 0;
        put '[missing]' / if $missing_value = 1;
        put '[col]' colstart / if colstart >= 2;
        put '{' $row_mark '}' / if any($row_mark, $never_set);
        put '(both)' / if exists(value, colstart);
        put '(cmp)' / if cmp(type, 'DOUBLE');
        put '(has1)' / if contains(value, '1');
        put '&sysday' / if exists($never_set);
        set $row_mark 'x';
        do / if exists(colspan);
          put '<span ' colspan '>';
        else / if $span = 2;
          put '<second>';
        else;
          put '<plain>';
        done;
    end;
    define event mark_cell;
      eval $width colstart;
      eval $last_value value;
      eval $span $width;
      eval $neg '-5';
      eval $missing_value '.';
      eval $cells $cells;
    end;
  end;
run;
)";

using PreparedForms = ProgramRun;

// The same program run with the statements read as they run and prepared:
// the same status, files and log.
void expect_same_either_way(const std::string& with_options, const std::string& without_options, std::string& log,
                            const std::function<int32_t(const std::string&)>& run_program) {
  log.clear();
  const int32_t interpreted_status = run_program(with_options);
  const std::map<std::string, std::string> interpreted = written_files();
  const std::string interpreted_log = log_without_options(log);
  remove_written(interpreted);
  log.clear();
  const int32_t prepared_status = run_program(without_options);
  const std::map<std::string, std::string> prepared = written_files();
  const std::string prepared_log = log_without_options(log);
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

TEST_F(PreparedForms, EveryShippedTagsetWritesTheSameBytesAndLogEitherWay) {
  for (const Destination& d : kDestinations) {
    SCOPED_TRACE(d.statement);
    expect_same_either_way(program(d, true), program(d, false), log_,
                           [&](const std::string& p) { return run(p); });
  }
}

TEST_F(PreparedForms, TheFormsCasesWriteTheSameBytesAndLogEitherWay) {
  ASSERT_EQ(run(kCasesTagset), 0);
  remove_written(written_files());
  const Destination cases{"TAGSETS.PREPCASES FILE='out'", "TAGSETS.PREPCASES CLOSE"};
  expect_same_either_way(program(cases, true), program(cases, false), log_,
                         [&](const std::string& p) { return run(p); });
}
}  // namespace
