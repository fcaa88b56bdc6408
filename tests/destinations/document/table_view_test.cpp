// The document destination's table view: a table output's rows are stored,
// as they are delivered, under "_data_" of the output's pooled object (the
// stored output and its rows share that directory) and read back through the
// table helper; each output keeps its own rows.
#include <algorithm>

#include "views_fixture.h"

namespace document_test {
namespace {

TEST_F(DocumentViews, TableRowsAreStoredWithTheirOutput) {
  store("Print", "Table", {{7, "ab"}, {-1, "xyz"}, {0, ""}});
  IsHandle s = open_store("WORK.VIEWS");
  const std::string pool = pooled(s, "Print#1\\Table#1");
  std::vector<std::string> data = listing(s, pool + "\\_data_");
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::string>{"_buffers_#1", "_info_#1"}));
  int32_t end_code = 0;
  EXPECT_EQ(stored_rows(s, pool, &end_code), (Rows{{7, "ab"}, {-1, "xyz"}, {0, ""}}));
  EXPECT_EQ(end_code, 1);
  xysclos(s, 0);
  EXPECT_EQ(server_events(), (std::vector<std::string>{"8 \\Print#1", "8 \\Print#1\\Table#1"})) << log_;
}

// Two outputs under one procedure level: the level is made once, and each
// output's rows stay with it; a table of no rows stores an empty table.
TEST_F(DocumentViews, EachOutputKeepsItsOwnRows) {
  OutputPathNode* procedure = level(nullptr, "Print");
  struct Case {
    const char* name;
    Rows rows;
  };
  const Case cases[] = {{"First", {{1, "a"}}}, {"Second", {{2, "bb"}, {3, "ccc"}}}, {"Empty", {}}};
  for (const Case& c : cases) {
    OutputInterface out{};
    ASSERT_EQ(add(out, "table_view", output_level(procedure, c.name), table()), 0) << log_;
    ASSERT_EQ(put(out.data, c.rows), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }
  IsHandle s = open_store("WORK.VIEWS");
  for (const Case& c : cases)
    EXPECT_EQ(stored_rows(s, pooled(s, std::string("Print#1\\") + c.name + "#1")), c.rows) << c.name;
  xysclos(s, 0);
}

}  // namespace
}  // namespace document_test
