// The command hands each statement led by YOL to the session's statement object.
#include <string>

#include "cli/program_run.h"
#include "cli/statement_table.h"
#include "statement_fixture.h"

namespace statement_test {
namespace {

TEST_F(StatementTest, TheCommandRunsYolStatements) {
  requests().clear();
  const StatementTable table = standard_statements();
  ProgramRun run("t.yol", "yol pdf;\nYOL PDF NOSUCH;\nYOL TRACE OFF;\n", table);
  EXPECT_EQ(run.run(), 1);
  std::vector<std::string> r = requests();
  ASSERT_EQ(r.size(), 4u) << log_;
  EXPECT_EQ(r[1], "525 {525 t\"PRINTER\"} {103 t\"pdf\"} {2262 i1} {2700 t\"pdf\"}");
  EXPECT_EQ(r[2], "path 3996");  // the failed statement: only the refresh
  EXPECT_NE(log_.find("ERROR: t.yol line 2: Syntax error at column 9"), std::string::npos) << log_;
}

}  // namespace
}  // namespace statement_test
