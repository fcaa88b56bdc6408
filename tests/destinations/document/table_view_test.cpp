// The document destination's table view: a table output's rows are stored,
// as they are delivered, under "_data_" of the output's pooled object (the
// stored output and its rows share that directory) and read back through the
// table helper; each output keeps its own rows. The graph and batch views
// store theirs the same way.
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


// The graph view (asked for by either of its names) stores its data as rows
// too; the output's entry carries the view's kind.
TEST_F(DocumentViews, AGraphsDataIsStoredAsRows) {
  OutputPathNode* procedure = level(nullptr, "Plot");
  struct Case {
    const char* view;
    const char* name;
  };
  const Case cases[] = {{"GRAPH_VIEW", "Graph"}, {"StatGraphView", "Stat"}};
  for (const Case& c : cases) {
    OutputInterface out{};
    ASSERT_EQ(add(out, c.view, output_level(procedure, c.name), table()), 0) << log_;
    ASSERT_EQ(put(out.data, {{4, "pt"}}), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }
  IsHandle s = open_store("WORK.VIEWS");
  for (const Case& c : cases) {
    const std::string entry = std::string("Plot#1\\") + c.name + "#1";
    EXPECT_EQ(header_of(s, entry).app_data, 0x4001) << c.view;
    EXPECT_EQ(stored_rows(s, pooled(s, entry)), (Rows{{4, "pt"}})) << c.view;
  }
  xysclos(s, 0);
}


// A listing (a carriage control and a line) is stored as rows: "_info_"
// counts its lines.
TEST_F(DocumentViews, AListingsLinesAreStoredAsRows) {
  Object* listing = nullptr;
  ASSERT_EQ(host_new_inst("yol", "data", &listing, nullptr), 0);
  uint8_t control = '1';
  char line[8] = {'P', 'a', 'g', 'e', ' ', ' ', ' ', ' '};
  ASSERT_EQ(send(listing, sel::new_col, name("c"), item_i32(attr::value_type, coltype::byte), item_i32(attr::length, 1),
                 item_ptr(attr::source, &control)),
            0);
  ASSERT_EQ(send(listing, sel::new_col, name("l"), item_i32(attr::value_type, coltype::text), item_i32(attr::length, 8),
                 item_ptr(attr::source, line)),
            0);
  ASSERT_EQ(send(listing, sel::odo_init), 0);
  OutputInterface out{};
  ASSERT_EQ(add(out, "BATCH_VIEW", output_level(level(nullptr, "List"), "Lines"), listing), 0) << log_;
  ASSERT_EQ(send(listing, sel::put), 0);
  control = ' ';
  ASSERT_EQ(send(listing, sel::put), 0);
  ASSERT_EQ(end(out), 0) << log_;
  IsHandle s = open_store("WORK.VIEWS");
  const std::string entry = "List#1\\Lines#1";
  EXPECT_EQ(header_of(s, entry).app_data, 0x8001);
  const std::vector<uint8_t> info = member_bytes(s, pooled(s, entry) + "\\_data_\\_info_");
  ASSERT_EQ(info.size(), 20u);
  EXPECT_EQ(be32(info, 12), 2) << "two lines";
  xysclos(s, 0);
}

// A footnote the output gains while its rows come is stored with it at its
// end (key 6: its footnotes' title set); one with none keeps none.
TEST_F(DocumentViews, FootnotesGainedBeforeTheEndAreStored) {
  OutputPathNode* procedure = level(nullptr, "Print");
  Object* note = nullptr;
  const AttributeItem in_pool = item_ptr(attr::pool, pool_);
  ASSERT_EQ(host_new_inst("tdoc", "output", &note, &in_pool), 0);
  objects_.push_back(note);
  for (const char* name : {"Plain", "Noted"}) {
    OutputInterface out{};
    ASSERT_EQ(add(out, "TABLE_VIEW", output_level(procedure, name), table()), 0) << log_;
    if (std::string(name) == "Noted") out.second_notes = {1, 1, 0, &note};
    ASSERT_EQ(send(adapter_, sel::end_output, item_ptr(0, &out)), 0) << log_;
    ASSERT_EQ(end(out), 0) << log_;
  }
  IsHandle s = open_store("WORK.VIEWS");
  EXPECT_EQ(header_of(s, pooled(s, "Print#1\\Plain#1")).keys[6], 0);
  EXPECT_GT(header_of(s, pooled(s, "Print#1\\Noted#1")).keys[6], 0);
  xysclos(s, 0);
}

}  // namespace
}  // namespace document_test
