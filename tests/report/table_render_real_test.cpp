// The report table's render on the session's own classes: the real server and
// output manager, the document destination as the staging destination (a
// temporary document of the render's task), the real document restoring the
// staged output and the real table helper reading its rows back, with
// "Base.Document.Table" restored through the session's template path from a
// store compiled from the shipped template source. The final output is read
// by a destination that keeps every row it is given.
#include "table_adapter_fixture.h"

namespace testing_support::routing {
namespace {

// The adapter's fixture: the real classes, with the requests only watched.
using RealReportRender = TableAdapterTest;

std::vector<ColumnSpec> three_columns() {
  return {{"Region", "String", "", ""}, {"Amount", "Numeric", "Base64", "COMMA10.2"}, {"Count", "Numeric", "Text", ""}};
}

// The rows staged in the temporary document come back for the final output,
// which is the only output the other destinations get; the staging document
// is closed and nothing of the store is left open.
TEST_F(RealReportRender, TheStagedRowsAreReadBackForTheFinalOutput) {
  ModelNode* element = relational_table(model_, three_columns(),
                                        {{{"", "North", "{color=red}"}, {"", "AAAAAAAA+D8="}, {"", "3"}},
                                         {{"", "Southwest"}, {"", "MTIzNDU2Nw=="}, {"", "", "", true}}});
  ASSERT_EQ(render(element), 0) << log_;
  EXPECT_EQ(log_.find("ERROR"), std::string::npos) << log_;
  ASSERT_EQ(reading().outputs.size(), 1u) << "the staging output went to the staging document alone";
  const ReadOutput& shown = reading().outputs[0];
  EXPECT_TRUE(shown.ended);
  // Value and style columns in turn; the 7-byte Base64 value and the cell
  // without a value are missing.
  ASSERT_EQ(shown.columns.size(), 6u);
  EXPECT_EQ(shown.columns[0], "Region");
  EXPECT_EQ(shown.columns[2], "Amount");
  EXPECT_EQ(shown.columns[4], "Count");
  const std::vector<std::vector<std::string>> rows = {{"North", "{color=red}", "1.5", "", "3", ""},
                                                      {"Southwest", "", ".", "", ".", ""}};
  EXPECT_EQ(shown.rows, rows);
  EXPECT_TRUE(open_documents().empty()) << ::testing::PrintToString(open_documents()) << "the staging document is closed";
  EXPECT_EQ(model_.frame_depth(), 0);
  EXPECT_EQ(model_.misuses(), 0);
}

// A table without rows makes no output and leaves no staging behind.
TEST_F(RealReportRender, ATableWithoutRowsShowsNothing) {
  ModelNode* element = relational_table(model_, three_columns(), {});
  ASSERT_EQ(render(element), 0) << log_;
  EXPECT_TRUE(reading().outputs.empty());
  EXPECT_TRUE(open_documents().empty()) << ::testing::PrintToString(open_documents());
}

}  // namespace
}  // namespace testing_support::routing
