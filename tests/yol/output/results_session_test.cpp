// A whole results-window session read by an outside decoder: outputs to two
// destinations of different kinds (a container and two directories), a
// listing of three levels whose middle one is deleted (later pages move
// down), and every kind of notice. The notices are dumped to a file and the
// directory blocks taken from the store with the sqlite3 command; a Python
// decoder (golden/decode_results.py) checks every offset and total.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "tests/yol/output/results_fixture.h"

using namespace testing_support;
using namespace testing_support::results;

namespace {

std::string run(const std::string& command) {
  FILE* p = popen(command.c_str(), "r");
  if (!p) return "popen failed";
  std::string out;
  char line[512];
  while (fgets(line, sizeof line, p)) out += line;
  pclose(p);
  return out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

class ResultsWholeSession : public ResultsSession {};

TEST_F(ResultsWholeSession, EveryNoticeAndBlockReadsBackThroughAnOutsideDecoder) {
  open("HTML");
  open("PDF");
  std::vector<ResultsNotice> all;
  auto keep = [&] {
    for (auto& n : host_results_take()) all.push_back(std::move(n));
  };
  // Two destinations of different kinds: a container and two directories.
  OutputPathNode* print = level(nullptr, "Print", 0, "The print");
  OutputPathNode* table = level(print, "Table", pathflag::leaf, "Sales");
  start_output(table, reskind::html);
  event(1, table, {item_text(0, "body.html")});
  start_output(table, reskind::pdf);
  event(10, table, {item_text(0, "out.pdf")});
  event(5, table, {item_text(0, "out.rtf"), item_text(0, "second")});
  event(20, table, {item_text(0, "img.png"), item_text(0, "alt")});
  event(6, table, {item_text(0, "WORK"), item_text(0, "CLASS")});
  event(6, table, {item_text(0, "abc")});
  event(11, table, {item_text(0, "out.ps")});
  event(15, table, {item_text(0, "out.csv")});
  event(4, table, {item_text(0, "WORK"), item_text(0, "GSEG"), item_text(0, "G1")});
  end_level(table);
  end_level(print);
  EXPECT_EQ(entries("\\Print\\Table"), (std::vector<std::string>{"Table#1", "_html_", "Table#2"}));
  // A listing of three levels, one page each; the middle level goes.
  open("MONO");
  const char* names[] = {"A", "B", "C"};
  const std::pair<int64_t, int64_t> pairs[] = {{1, 3}, {3, 5}, {5, 8}};
  for (int i = 0; i < 3; ++i) {
    OutputPathNode* top = level(nullptr, names[i]);
    OutputPathNode* out = level(top, "Listing", pathflag::leaf);
    start_output(out, reskind::paged);
    page(out, pairs[i].first, pairs[i].second);
    end_level(out);
    end_level(top);
  }
  keep();
  ASSERT_EQ(send(server_, sel::rd_dir, item_text(0, "\\A"), item_text(0, "\\First"),
                 item_text(attr::label, "First level")),
            0);
  ASSERT_EQ(send(server_, sel::rd_dir_delete, item_text(0, "\\B")), 0);
  keep();
  EXPECT_EQ(pages(), (std::vector<int64_t>{-1, 1, 1, 3, -999, -999, 3, 6}));

  const std::string dump = libraries_.root().string() + "/notices.txt";
  {
    std::ofstream out(dump);
    for (const auto& n : all) out << n.kind << ' ' << n.arg << ' ' << hex(n.record) << '\n';
  }
  const std::string decoded = run("python3 '" + std::string(YOL_SOURCE_DIR) +
                                  "/tests/yol/output/golden/decode_results.py' '" + dump + "' '" + store_file() + "'");
  EXPECT_EQ(decoded.find("FAIL"), std::string::npos) << decoded;
  const std::string summary = "read " + std::to_string(all.size()) + " notices and ";
  EXPECT_NE(decoded.find(summary), std::string::npos) << decoded;
  EXPECT_NE(decoded.find(", 0 failures"), std::string::npos) << decoded;
  for (const char* line : {
           "directory 1 Print The print number=1",
           "directory 1 Table Sales number=1",
           "directory 1 Table Sales number=2",
           "file 8 body.html Sales",
           "file 512 out.pdf Sales",
           "rtf out.rtf second Sales",
           "image img.png alt Sales",
           "dataset WORK.CLASS node=",
           "dataset abc node=",
           "graph WORK     GSEG G1",
           "page 5 8",
           "directory 8 \\A First level",
           "directory 2 \\B  number=",
           "block Table#1 form=1 kind=2 kinds=2002 counter=-999 pages=-999..-999 closed=1 container=1",
           "block Table#1 form=2 kind=2 kinds=2",
           "block Table#2 form=2 kind=40000 kinds=40000",
           "block C#1 form=1 kind=4 kinds=2006 counter=3 pages=6..7 closed=1 container=0",
       })
    EXPECT_NE(decoded.find(line), std::string::npos) << line << "\n" << decoded;
}

}  // namespace
