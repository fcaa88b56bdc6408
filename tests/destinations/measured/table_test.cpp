// MEASURED.TABLE, TROW and TCELL with the trace tagset: a table's rows are
// rendered at its end with the row and cell events, a cell spanning rows
// leaves a record that the rows below announce and that is freed after,
// and a cell's text reaches the tagset through the cell text writer.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "destinations/generic/include/gendoc/document.h"
#include "destinations/generic/include/tables/table_data.h"

#include "destinations/measured/tables/table_render.h"
#include "support/class_builder.h"
#include "tests/destinations/measured/measured_fixture.h"

using namespace testing_support;

namespace {

// An adapter that answers get_local with a presentation value, as the
// measured adapter copies its own into the state record.
MeasuredState* g_state = nullptr;
int32_t g_presentation = 0;
Status local_presentation(Object*, ClassRecord*, int32_t, int32_t, AttributeItem*, Callable*) {
  if (g_state) g_state->presentation = g_presentation;
  return 0;
}

class MeasuredTable : public MeasuredFileTest {
 protected:
  void columns(int n) {
    ASSERT_EQ(call(sel::colspec_start), 0) << log_;
    for (int i = 0; i < n; ++i) ASSERT_EQ(colspec(1440), 0) << log_;
    ASSERT_EQ(call(sel::colspec_end), 0) << log_;
  }
  void row(std::initializer_list<std::string_view> texts, std::vector<AttributeItem> first = {}) {
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    bool is_first = true;
    for (std::string_view t : texts) {
      ASSERT_EQ(cell(t, is_first ? first : std::vector<AttributeItem>{}), 0) << log_;
      is_first = false;
    }
    ASSERT_EQ(call(sel::row_end), 0) << log_;
  }
};

// Every row once, in order, each a "trow" with its section, its cells'
// "cell_render" around their text, and a "row"; the texts keep their order.
TEST_F(MeasuredTable, RowsRenderAtTheEndInOrderWithTheirCells) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(2);
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  row({"H1", "H2"}, {item_i32(attr::heading_cell, 1)});
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row({"a", "b"});
  row({"c", "d"});
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  EXPECT_EQ(starts_of(text, "table_start").size(), 1u) << text;
  const auto rows = starts_of(text, "trow");
  ASSERT_EQ(rows.size(), 3u) << text;
  EXPECT_NE(rows[0].find("section=HEAD"), std::string::npos) << rows[0];
  EXPECT_NE(rows[1].find("section=BODY"), std::string::npos) << rows[1];
  EXPECT_EQ(starts_of(text, "row").size(), 3u) << text;
  EXPECT_EQ(starts_of(text, "cell_render").size(), 6u) << text;
  size_t at = 0;
  for (const char* t : {"value=H1", "value=H2", "value=a", "value=b", "value=c", "value=d"}) {
    const size_t found = text.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << "\n" << text;
    at = found;
  }
}

// A cell across three rows: the two rows below announce its column as a
// cell of their own (span flag 2), and its record is freed after.
TEST_F(MeasuredTable, ARowSpanIsAnnouncedOnTheRowsItCovers) {
  ASSERT_NE(open_measured(kMeasuredTrace), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(2);
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row({"tall", "x"}, {item_i32(attr::cell_row_span, 3)});
  row({"y"});
  row({"z"});
  row({"p", "q"});
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  // 2 + 2 (one announced) + 2 (one announced) + 2 cells.
  EXPECT_EQ(starts_of(text, "cell_render").size(), 8u) << text;
  const auto writes = starts_of(text, "cell_write");
  EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                          [](const std::string& l) { return l.find("value=tall") != std::string::npos; }),
            1)
      << text;
  EXPECT_NE(text.find("value=p"), std::string::npos) << text;
}

// A text with braces, a backslash and a control byte is split into events;
// nothing of it is lost.
TEST_F(MeasuredTable, ACellTextIsSplitAtWhatMarkupReserves) {
  ASSERT_NE(open_measured(), nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(1);
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row({"a{b}\\c"});
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  const auto specials = starts_of(text, "special_char");
  ASSERT_EQ(specials.size(), 3u) << text;
  EXPECT_NE(specials[0].find("value=FBRACE"), std::string::npos);
  EXPECT_NE(specials[1].find("value=BBRACE"), std::string::npos);
  EXPECT_NE(specials[2].find("value=BSLASH"), std::string::npos);
}

// The count of tables side by side: what the body holds with 720 twips
// between them, never more than asked, one for a table of no width.
TEST(MeasuredSideBySide, AsManyAsTheBodyHolds) {
  const struct {
    int32_t body, width, asked, expected;
  } kCases[] = {{9000, 4000, 3, 2}, {8000, 4000, 2, 1}, {9000, 0, 3, 1}, {9000, -5, 3, 1},
                {20000, 4000, 3, 3}, {9000, 4000, 1, 1}, {100, 4000, 3, 1}};
  for (const auto& c : kCases)
    EXPECT_EQ(meas_side_by_side(c.asked, c.width, c.body), c.expected) << c.body << "/" << c.width << "/" << c.asked;
}

// The work array frees the records marked done after a row, and every
// record left when it goes (a table's end that failed half-way included).
TEST(MeasuredColumns, FreesDoneRecordsAndTheRestWhenItGoes) {
  MeasColumns columns(4);
  ASSERT_NE(columns.make(0), nullptr);
  ASSERT_NE(columns.make(2), nullptr);
  EXPECT_EQ(columns.make(4), nullptr);  // past the last column
  columns.at(0)->done = 1;
  columns.free_done();
  EXPECT_EQ(columns.live(), 1);
  EXPECT_EQ(columns.at(0), nullptr);
  columns.at(2)->text = std::string(1000, 'x');  // freed by the destructor, as ASan checks
}

// A row whose spacing code is a digit d gets a spacer row of d x 50 twips
// before it (the row's measured height).
TEST_F(MeasuredTable, ADigitSpacingCodeWritesASpacerRowFirst) {
  ASSERT_NE(open_measured("OUTPUT_TYPE='xml'; DEFINE EVENT trow; START: PUT 'trow'; PUT ' ' section; PUT ' height=' cellheight; PUT NL;"
                          " END; DEFINE EVENT row; START: PUT 'row' NL; END;"),
            nullptr);
  ASSERT_EQ(call(sel::doc_start), 0) << log_;
  ASSERT_EQ(call(sel::table_start), 0) << log_;
  columns(1);
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  row({"a"});
  ASSERT_EQ(call(sel::row_start, {item_text(attr::space_code, "3")}), 0) << log_;
  ASSERT_EQ(cell("b"), 0) << log_;
  ASSERT_EQ(call(sel::row_end), 0) << log_;
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::table_end), 0) << log_;
  const std::string text = close();
  const auto rows = lines_of(text, "trow");
  ASSERT_EQ(rows.size(), 3u) << text;
  EXPECT_EQ(rows[1], "trow height=150") << text;
  EXPECT_EQ(rows[2], "trow BODY") << text;
  // The spacer row is a row of its own, between the two.
  EXPECT_NE(text.find("row\ntrow height=150\nrow\ntrow BODY"), std::string::npos) << text;
}

// ---- tables of a document with an adapter ----

// The tagset of the tests with an adapter: each cell's text, the span flag
// of every cell announced, and the page breaks.
constexpr const char* kCellsAndBreaks =
    "OUTPUT_TYPE='xml'; DEFINE EVENT cell_write; START: PUT VALUE NL; END;"
    " DEFINE EVENT cell_render; START: EVAL $span @meas_span; PUT 'S' $span NL / IF $span > 0; END;"
    " DEFINE EVENT pagebreak; START: PUT 'BREAK' NL; END;";

// A table of a document whose adapter answers the presentation value.
class MeasuredAdaptedTable : public MeasuredTable {
 protected:
  void SetUp() override {
    MeasuredTable::SetUp();
    add_test_class({"TEST", "MEASADAPTER", "BASE.OBJECT", 0, {{sel::get_local, local_presentation}}, {}});
  }
  void TearDown() override {
    if (adapter_) host_delete(adapter_);
    g_state = nullptr;
    MeasuredTable::TearDown();
  }
  void start(int32_t presentation) {
    if (adapter_) host_delete(std::exchange(adapter_, nullptr));
    ASSERT_NE(open_measured(kCellsAndBreaks), nullptr);
    ASSERT_EQ(host_new_inst("test", "measadapter", &adapter_, nullptr), 0);
    data()->adapter = adapter_;
    g_state = data()->state;
    g_presentation = presentation;
    ASSERT_EQ(call(sel::doc_start), 0) << log_;
    ASSERT_EQ(call(sel::table_start), 0) << log_;
  }
  std::string finish() {
    EXPECT_EQ(call(sel::table_end), 0) << log_;
    data()->adapter = nullptr;
    return close();
  }
  // The rows the current table holds in a section.
  int32_t held(int32_t section) {
    Object* table = gendoc_data(doc_)->table;
    return table ? gentable_data(table)->lists[section].count : -1;
  }
  Object* adapter_ = nullptr;
};

// Ten body rows with a presentation value of 3: "pagebreak" before the
// fourth and the eighth body row; without one, no break.
TEST_F(MeasuredAdaptedTable, ThePresentationValueBreaksThePageEveryFewBodyRows) {
  for (int32_t presentation : {3, 0}) {
    start(presentation);
    columns(1);
    ASSERT_EQ(call(sel::body_start), 0) << log_;
    for (int i = 1; i <= 10; ++i) row({std::string("r") + std::to_string(i)});
    ASSERT_EQ(call(sel::body_end), 0) << log_;
    const std::string text = finish();
    if (presentation == 3)
      EXPECT_EQ(text, "r1\nr2\nr3\nBREAK\nr4\nr5\nr6\nr7\nBREAK\nr8\nr9\nr10\n");
    else
      EXPECT_EQ(text, "r1\nr2\nr3\nr4\nr5\nr6\nr7\nr8\nr9\nr10\n");
  }
}

// The body rows a measured table lays its columns out from before its rows
// stream.
constexpr int kFirstRows = 250;

// 600 body rows between a head and a foot row: once the columns are laid
// out from the first 250, the rows are rendered as they come and let go
// (the table holds a few at most), and the file is what it would be were
// the table kept whole: every row once, in order, the page breaks of the
// presentation value counted across the rows that streamed.
TEST_F(MeasuredAdaptedTable, ALongTableRendersItsRowsAsTheyCome) {
  start(150);
  columns(2);
  ASSERT_EQ(call(sel::head_start), 0) << log_;
  row({"H1", "H2"}, {item_i32(attr::heading_cell, 1)});
  ASSERT_EQ(call(sel::head_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  std::string expected = "H1\nH2\n";
  int32_t most_held = 0;
  for (int i = 1; i <= 600; ++i) {
    const std::string a = "a" + std::to_string(i), b = "b" + std::to_string(i);
    row({a, b});
    if (i > kFirstRows) most_held = std::max(most_held, held(section::body));
    if (i == 151 || i == 302 || i == 453) expected += "BREAK\n";
    expected += a + "\n" + b + "\n";
  }
  EXPECT_EQ(held(section::head), 0);
  EXPECT_LT(most_held, 100) << "the rows after the first 250 stream";
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  ASSERT_EQ(call(sel::foot_start), 0) << log_;
  row({"F1", "F2"});
  ASSERT_EQ(call(sel::foot_end), 0) << log_;
  EXPECT_EQ(finish(), expected + "F1\nF2\n");
}

// A cell down three rows from the row before the 250th: the rows are held
// until the span has ended, then stream; the rows it covers still announce it.
TEST_F(MeasuredAdaptedTable, RowsWaitForASpanToEndBeforeTheyStream) {
  start(0);
  columns(2);
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  for (int i = 1; i <= kFirstRows + 100; ++i) {
    if (i == kFirstRows - 1) {
      row({"S", "b249"}, {item_i32(attr::cell_row_span, 3)});
      EXPECT_EQ(held(section::body), kFirstRows - 1);
    } else if (i == kFirstRows || i == kFirstRows + 1) {
      row({"b" + std::to_string(i)});
      if (i == kFirstRows) {
        EXPECT_EQ(held(section::body), kFirstRows) << "the span runs on into row 251";
      }
    } else {
      row({"a" + std::to_string(i), "b" + std::to_string(i)});
    }
  }
  EXPECT_LT(held(section::body), 100);
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  const std::string text = finish();
  EXPECT_NE(text.find("a248\nb248\nS1\nS\nb249\nS2\nb250\nS2\nb251\na252\n"), std::string::npos) << text;
  EXPECT_NE(text.find("a350\nb350\n"), std::string::npos);
}

// Twelve columns of wide texts make panels: such a table is kept whole to
// its end, where each panel renders every row.
TEST_F(MeasuredAdaptedTable, ATableOfSeveralPanelsIsKeptWhole) {
  start(0);
  constexpr int kColumns = 12;
  ASSERT_EQ(call(sel::colspec_start), 0) << log_;
  for (int i = 0; i < kColumns; ++i) ASSERT_EQ(colspec(0), 0) << log_;
  ASSERT_EQ(call(sel::colspec_end), 0) << log_;
  ASSERT_EQ(call(sel::body_start), 0) << log_;
  for (int i = 1; i <= kFirstRows + 10; ++i) {
    ASSERT_EQ(call(sel::row_start), 0) << log_;
    for (int c = 1; c <= kColumns; ++c)
      ASSERT_EQ(cell("r" + std::to_string(i) + " column " + std::to_string(c) + " wide text"), 0) << log_;
    ASSERT_EQ(call(sel::row_end), 0) << log_;
  }
  EXPECT_EQ(held(section::body), kFirstRows + 10);
  ASSERT_EQ(call(sel::body_end), 0) << log_;
  const std::string text = finish();
  size_t firsts = 0;
  for (size_t at = text.find("r260 column 1 wide text\n"); at != std::string::npos;
       at = text.find("r260 column 1 wide text\n", at + 1))
    ++firsts;
  EXPECT_GT(firsts, 1u) << "the identifier column in every panel";
}

}  // namespace
