// Golden event traces of the measured table's three harder layouts: a head
// cell spanning columns over body cells spanning rows, a table wider than
// the page rendered panel by panel, and a narrow table whose copies stand
// side by side. The trace writes each event with what the tagset sees:
// the state's mode, the row's section, the cell's right edge in twips,
// its justification, the span flag and the side-by-side count.
// YOL_UPDATE_GOLDEN=1 writes the traces anew (review the diff).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/destinations/measured/measured_fixture.h"

using namespace testing_support;

namespace {

constexpr const char* kLayoutTrace =
    "OUTPUT_TYPE='xml' DEFAULT_EVENT='trace';"
    "DEFINE EVENT trace; START: EVAL $mode @meas_mode; EVAL $span @meas_span; EVAL $across @meas_side_by_side;"
    " PUT EVENT_NAME ' mode=' $mode;"
    " PUT ' section=' section / IF EXISTS(section);"
    " PUT ' right=' cellwidth / IF EXISTS(cellwidth);"
    " PUT ' just=' just / IF CMP(EVENT_NAME, 'cell_render');"
    " PUT ' span=' $span / IF $span > 0;"
    " PUT ' across=' $across / IF $across > 0;"
    " PUT ' value=' value / IF EXISTS(value);"
    " PUT NL;"
    " FINISH: PUT EVENT_NAME ' end' NL; END;"
    // The document's own events are not the table's.
    "DEFINE EVENT addcolor; END; DEFINE EVENT addfont; END; DEFINE EVENT doc_start; END;"
    "DEFINE EVENT initialize; END; DEFINE EVENT doc; END; DEFINE EVENT doc_head; END; DEFINE EVENT doc_meta; END;"
    "DEFINE EVENT auth_oper; END; DEFINE EVENT doc_title; END; DEFINE EVENT stylesheet_link; END;"
    "DEFINE EVENT doc_body; END;";

class MeasuredGolden : public MeasuredFileTest {
 protected:
  void start() {
    ASSERT_NE(open_measured(kLayoutTrace), nullptr);
    ASSERT_EQ(call(sel::doc_start), 0) << log_;
  }
  void columns(int n, int32_t width) {
    ASSERT_EQ(call(sel::colspec_start), 0) << log_;
    for (int i = 0; i < n; ++i) ASSERT_EQ(colspec(width, i == 0 ? 'L' : 'R'), 0) << log_;
    ASSERT_EQ(call(sel::colspec_end), 0) << log_;
  }
  // A row of cells, each with its own items.
  void row(std::vector<std::pair<std::string, std::vector<AttributeItem>>> cells) {
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    for (auto& [text, items] : cells) ASSERT_EQ(cell(text, items), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
  }
  void plain_row(std::initializer_list<std::string> texts) {
    std::vector<std::pair<std::string, std::vector<AttributeItem>>> cells;
    for (const std::string& t : texts) cells.push_back({t, {}});
    row(cells);
  }
  // The rows an event started (its lines other than its finish).
  static size_t starts_of_plain(const std::string& text, const std::string& event) {
    size_t n = 0;
    for (const std::string& line : lines_of(text, event)) n += line != event + " end";
    return n;
  }
  static void expect_golden(const std::string& made, const std::string& name) {
    const auto path = std::filesystem::path(YOL_SOURCE_DIR) / "tests" / "destinations" / "measured" / "golden" / name;
    if (std::getenv("YOL_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << made;
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(made, s.str()) << name;
  }
};

// A head cell across the two value columns; in the body a cell down three
// rows beside cells of their own: the rows it covers announce its column
// (span 2) before their own cells, the first carries it (span 1).
TEST_F(MeasuredGolden, SpanningCells) {
  start();
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(3, 1440);
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  const AttributeItem heading = item_i32(attr::heading_cell, 1);
  row({{"Group", {heading, item_i32(attr::cell_row_span, 2)}}, {"Values", {heading, item_i32(attr::cell_col_span, 2)}}});
  row({{"Low", {heading}}, {"High", {heading}}});
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row({{"North", {item_i32(attr::cell_row_span, 3)}}, {"1", {}}, {"2", {}}});
  plain_row({"3", "4"});
  plain_row({"5", "6"});
  plain_row({"South", "7", "8"});
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  expect_golden(close(), "spanning.txt");
}

// Twelve columns of texts wider than the letter page's body: the columns
// past its width go to further panels, each with the head row and the
// identifier column again.
TEST_F(MeasuredGolden, PanelsOfAWideTable) {
  start();
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  constexpr int kColumns = 12;
  columns(kColumns, 0);
  auto texts = [](const std::string& stem) {
    std::vector<std::pair<std::string, std::vector<AttributeItem>>> cells;
    for (int i = 1; i <= kColumns; ++i) cells.push_back({stem + std::to_string(i) + " wide text", {}});
    return cells;
  };
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  row(texts("Head "));
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row(texts("a"));
  row(texts("b"));
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  EXPECT_GT(starts_of_plain(text, "trow"), 3u) << "the rows again in a further panel\n" << text;
  expect_golden(text, "panels.txt");
}

// Three copies asked of a table of two 1,000-twip columns: the body holds
// them, so the table is bracketed by "table_head" and "table_end" with
// the count in the state record.
TEST_F(MeasuredGolden, TablesSideBySide) {
  start();
  ASSERT_EQ(call(sel::table_start, {item_i32(attr::printer_columns, 3)}), 0) << log_;
  columns(2, 1000);
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  plain_row({"Name", "Count"});
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  plain_row({"x", "1"});
  plain_row({"y", "2"});
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  EXPECT_NE(text.find("table_head mode=2 across="), std::string::npos) << text;
  expect_golden(text, "side_by_side.txt");
}

}  // namespace
