// GENDOC.TABLE_VIEW through the class system: the order and items of the
// document events for a table, its heading grid, stacked cells, the lazy
// table, the extended cell items, and wzcmchr.
#include <gtest/gtest.h>

#include <climits>

#include "destinations/generic/adapter/wzcmchr.h"
#include "table_view_fixture.h"

using namespace testing_support;

namespace {

using TableView = TableViewTest;

// Trace lines of one selector.
std::vector<std::string> of(std::string_view name) { return AdapterTest::lines("doc " + std::string(name)); }

// `run` clears the trace after set-up and deletes the view before returning, so the golden file
// covers the rows and the closing events but not the set-up.
TEST_F(TableView, AThreeColumnTableWithoutHeadingsHasNoHead) {
  tables.column("Name", "", 1);
  tables.column("Age", "", 2, 'R');
  tables.column("City", "", 1);
  ASSERT_EQ(run({{"Ann", "31", "Oslo"}, {"Bob", "7", "Rome"}}), 0);
  EXPECT_EQ(joined(), golden("table_plain.txt"));
}

TEST_F(TableView, HeadingsComeAfterTheColumnDescriptionsInTheHead) {
  tables.column("Name", "Name");
  tables.column("Age", "Age", 2, 'C');  // a centred number is written right-justified
  ASSERT_EQ(run({{"Ann", "31"}}), 0);
  EXPECT_EQ(joined(), golden("table_headings.txt"));
}

// The counterpart of the headings test: the same centred number column, but with the table flag
// set its 'C' must survive in both the column spec and the cell.
TEST_F(TableView, ATableThatJustifiesKeepsCentredNumbersCentred) {
  tables.column("Age", "Age", 2, 'C');
  put_flag_bit(tables.table.flags, tablebit::justify_all, true);
  ASSERT_EQ(run({{"31"}}), 0);
  // The " =" in the search text keeps the `colspec_start` lines out.
  EXPECT_EQ(of("colspec ="), std::vector<std::string>{"doc colspec =8 ='C' =2 824=8 277=0 339=null 508=ptr 2266=null"});
  EXPECT_NE(of("cell_start").at(0).find("273='C'"), std::string::npos);
}

// The table is begun lazily: with no row sent, delete must not write a table start or end.
TEST_F(TableView, WithoutRowsOnlyTheBufferIsFlushed) {
  tables.column("Name", "Name");
  ASSERT_EQ(run({}), 0);
  EXPECT_EQ(joined(), "doc flush_buf\n");
}

TEST_F(TableView, WithoutDataColumnsNoTableIsWritten) {
  tables.column("Name", "Name");
  // Undoes the count that `column` raised to 1 while the column stays in the visible list, so a
  // row is sent but the data column count alone rules out the table.
  tables.table.data_column_count = 0;
  ASSERT_EQ(run({{"Ann"}}), 0);
  EXPECT_EQ(joined(), "doc flush_buf\n");
}

TEST_F(TableView, DisjointSpansShareARowAndOverlappingOnesStackFirstAbove) {
  for (int i = 1; i <= 4; ++i) tables.column("c" + std::to_string(i), "H" + std::to_string(i));
  tables.span("Left", 1, 2);
  tables.span("Right", 3, 4);
  ASSERT_EQ(run({{"a", "b", "c", "d"}}), 0);
  EXPECT_EQ(of("row_start").size(), 3u);  // one spanning row, the headings, the data row
  EXPECT_EQ(of("head_start").size(), 1u);

  // `run` does not empty the builder, so the first table's columns and spans would carry over. A
  // fresh world starts the second table from nothing.
  stop();
  start_tables();
  for (int i = 1; i <= 3; ++i) tables.column("c" + std::to_string(i), "H" + std::to_string(i));
  tables.span("Outer", 1, 3);  // first in the list: above
  tables.span("Inner", 1, 2);
  ASSERT_EQ(run({{"a", "b", "c"}}), 0);
  EXPECT_EQ(joined(), golden("table_overlapping_spans.txt"));
}

TEST_F(TableView, AHeadingUnderAnEmptyCellSpansTwoRowsAndEmptyCellsMerge) {
  for (int i = 1; i <= 5; ++i) tables.column("c" + std::to_string(i), i >= 4 ? "" : "H" + std::to_string(i));
  tables.span("Top", 1, 2);
  ASSERT_EQ(run({{"a", "b", "c", "d", "e"}}), 0);
  // Row 2: the spanning text over 1-2, the heading of column 3 reaching down
  // two rows, and the empty cells of columns 4 and 5 as one HeaderEmpty cell
  // in each row.
  EXPECT_EQ(joined(), golden("table_row_span.txt"));
}

// The builder's `row` fills a head and then its stacked values, so "1", "2" and "3" all land in
// the one visible column.
TEST_F(TableView, AStackedColumnOfThreeValuesIsOneCell) {
  ViewColumn& head = tables.column("a", "A");
  tables.stacked(head, "b");
  tables.stacked(head, "c");
  ASSERT_EQ(run({{"1", "2", "3"}}), 0);
  std::vector<std::string> body;
  bool in_body = false;
  for (const auto& l : trace_lines()) {
    if (l == "doc body_start") in_body = true;
    else if (l == "doc body_end") in_body = false;
    else if (in_body) body.push_back(l.substr(0, l.find(' ', 4)));
  }
  const std::vector<std::string> expected = {
      "doc row_start",         "doc stacked_cell_start", "doc stacked_value_start", "doc stacked_value_end",
      "doc stacked_value_start", "doc stacked_value_end",  "doc stacked_value_start", "doc stacked_value_end",
      "doc stacked_cell_end",  "doc row_end"};
  EXPECT_EQ(body, expected);
  const auto starts = of("stacked_value_start");
  ASSERT_EQ(starts.size(), 3u);
  // 3260 is 1 only on the first value's start, and 3262 is 1 on the last value's start and end.
  // The first start carries no 3262 at all, while every end carries it.
  EXPECT_NE(starts[0].find("3260=1"), std::string::npos);
  EXPECT_EQ(starts[0].find("3262="), std::string::npos);
  EXPECT_NE(starts[1].find("3260=0"), std::string::npos);
  EXPECT_NE(starts[2].find("3262=1 3260=0"), std::string::npos);
  EXPECT_EQ(of("stacked_value_end"),
            (std::vector<std::string>{"doc stacked_value_end 3262=0", "doc stacked_value_end 3262=0",
                                      "doc stacked_value_end 3262=1"}));
}

// The longest list a value sends: a stacked, extended value that asks for
// every optional item (kept blanks, justification, style object, 275, the
// identifier mark, vertical justification, 2196, the format pair, a merge
// partner), then the stacked-value marks last.
TEST_F(TableView, AStackedExtendedValueSendsEveryItemItAsksFor) {
  ViewColumn& head = tables.column("a", "A");
  ViewColumn& last = tables.stacked(head, "b");
  // `last` refers into the builder's deque, so these settings reach the view through the column
  // pointers.
  for (int32_t bit : {colbit::fixed, colbit::identifier, colbit::merge_previous}) put_flag_bit(last.flags, bit, true);
  last.justification = 'C';
  last.vertical_justification = 'T';
  last.view_template_byte = 5;
  last.continue_above = 1;
  last.decimals = 2;
  Object* a = started();
  // Only the presence of the style attribute is checked below, not its value, so the adapter
  // object can serve here.
  last.style_object = a;
  ASSERT_EQ(run({{"1", "2"}}, 1), 0);
  const auto starts = of("stacked_value_start");
  ASSERT_EQ(starts.size(), 2u);
  const std::string& line = starts[1];
  // The leading blank and the "=" make each number match as a whole id, not as the tail of a
  // longer one.
  for (int16_t id : {attr::keep_blanks, attr::override_style, attr::header_split, attr::heading_cell, attr::vertical_justify,
                     attr::continue_above, attr::decimals_code, attr::previous_merged_text, attr::raw_text})
    EXPECT_NE(line.find(" " + std::to_string(id) + "="), std::string::npos) << id << ": " << line;
  const std::string marks = " " + std::to_string(attr::last_stacked_value) + "=1 " +
                            std::to_string(attr::first_stacked_value) + "=0";
  // Equal only if the marks end the line. If they are missing, `rfind` gives `npos` and the
  // difference wraps to the line's size plus one, which does not match on a line this long.
  EXPECT_EQ(line.size() - line.rfind(marks), marks.size()) << line;
}

struct FormatCase {
  int32_t decimals;
  std::string items;  // the format items of an extended cell, "" for none
};

// Code 2 sends the column's own format name with 2713=2, codes 83 and 98 both send "D" with
// 2713=3, and 99 sends "BEST" without 2713. For -2 and 50 neither item appears.
TEST_F(TableView, ExtendedCellsCarryTheFormatOfTheirDecimalsCode) {
  ViewColumn& c = tables.column("x", "X", coltype::number, 'R');
  // The name field is blank-padded and starts as "BEST"; five bytes overwrite that, and the
  // expected item shows the name without its padding.
  std::memcpy(c.format_name, "COMMA", 5);
  const FormatCase cases[] = {{2, " 2713=2 3359=\"COMMA\""}, {83, " 2713=3 3359=\"D\""}, {98, " 2713=3 3359=\"D\""},
                              {99, " 3359=\"BEST\""},        {-2, ""},                   {50, ""}};
  for (const FormatCase& k : cases) {
    SCOPED_TRACE(k.decimals);
    // The builder's column is changed in place, and each case then gets a new adapter and view
    // that read it.
    c.decimals = k.decimals;
    Object* a = started();
    Object* v = view(a);
    ASSERT_EQ(send(v, sel::setup), 0);
    gen_table_view_data(v)->extended = 1;
    tables.row({"1,234.50"});
    // Must follow `row`, which sets the number with `atof`: that stops at the comma in "1,234.50"
    // and gives 1. The raw text expected below, "1234.5" with length 6, comes from this number and
    // not from the cell text.
    tables.columns.front().number = 1234.5;
    trace_lines().clear();
    ASSERT_EQ(send(v, sel::format_row), 0);
    const std::string cell = of("cell_start").at(0);
    const size_t from = cell.find(" 2543=8");
    const size_t to = cell.find(" 3357=");
    ASSERT_NE(from, std::string::npos);
    // Cuts out what stands between " 2543=8", seven characters long, and " 3357="; the result is
    // empty when the cell has no format items.
    EXPECT_EQ(cell.substr(from + 7, to - from - 7), k.items);
    EXPECT_NE(cell.find("3357=\"1234.5\" 3361=6"), std::string::npos) << cell;
    host_delete(v);
  }
}

// The cell text is "x" in both passes, so an expected raw text of "42" can only come from the
// eight bytes in the row buffer.
TEST_F(TableView, RawTextsOfNumbersThatDoNotFitAreEmpty) {
  ViewColumn& c = tables.column("n", "N", coltype::i64, 'R');
  ColumnRecord record{};
  c.data_column = &record;
  c.value_width = 8;
  // The first value takes 20 characters with its sign and must yield an empty text of length 0,
  // not a shortened number.
  const int64_t values[] = {-1234567890123456789LL, 42};
  const char* texts[] = {"3357=\"\" 3361=0", "3357=\"42\" 3361=2"};
  for (int i = 0; i < 2; ++i) {
    Object* a = started();
    Object* v = view(a);
    ASSERT_EQ(send(v, sel::setup), 0);
    gen_table_view_data(v)->extended = 1;
    uint8_t row[8];
    std::memcpy(row, &values[i], 8);
    // Set after set-up, which replaces the view's whole table record. The buffer lives until the
    // end of the loop body, after the view is deleted.
    table_view_data(v)->table.current_row = row;
    tables.row({"x"});
    trace_lines().clear();
    ASSERT_EQ(send(v, sel::format_row), 0);
    EXPECT_NE(of("cell_start").at(0).find(texts[i]), std::string::npos) << of("cell_start").at(0);
    host_delete(v);
  }
}

// A conflict must not fail the row: `run` still returns 0, all three cells are written, and none
// of them carries a merge partner's text (3095 or 4177).
TEST_F(TableView, AColumnMergingBothWaysIsLoggedAndTheRowGoesOn) {
  tables.column("a", "A");
  ViewColumn& b = tables.column("b", "B");
  tables.column("c", "C");
  put_flag_bit(b.flags, colbit::merge_previous, true);  // both ways: a conflict
  put_flag_bit(b.flags, colbit::merge_next, true);
  ASSERT_EQ(run({{"1", "2", "3"}}, 1), 0);
  EXPECT_NE(log_.find("M173 [b]"), std::string::npos) << log_;
  const auto cells = of("cell_start");
  ASSERT_EQ(cells.size(), 3u);
  for (const auto& cell : cells) {
    EXPECT_EQ(cell.find("3095="), std::string::npos) << cell;
    EXPECT_EQ(cell.find("4177="), std::string::npos) << cell;
  }
  EXPECT_EQ(of("row_end").size(), 2u);  // the headings and the data row

  // The log would otherwise still hold the first run's message; the trace needs no such reset, as
  // `run` clears it.
  log_.clear();
  put_flag_bit(b.flags, colbit::merge_next, false);  // b merges with a: each cell carries its partner's text
  ASSERT_EQ(run({{"1", "2", "3"}}, 1), 0);
  EXPECT_TRUE(log_.empty()) << log_;
  EXPECT_NE(of("cell_start").at(1).find("3095=\"1\""), std::string::npos) << of("cell_start").at(1);
  EXPECT_NE(of("cell_start").at(0).find("4177=\"2\""), std::string::npos);  // and a shows b's text after its own
}

TEST_F(TableView, AFailingCellStopsTheRowAndDeleteStillEndsTheView) {
  tables.column("a", "A");
  tables.column("b", "B");
  // Makes the document answer `cell_start` with this failure. The heading row is not affected, as
  // its cells do not use that event.
  document_answers()[sel::cell_start] = st::make(0x80001234u);
  // `run` deletes the view even after a failed row but returns the row's status, so the delete
  // cannot hide it. That delete writes the single `table_end` checked below.
  EXPECT_EQ(run({{"1", "2"}}), st::make(0x80001234u));
  EXPECT_EQ(of("row_end").size(), 1u);  // the heading row's: the data row stops at its first cell
  EXPECT_EQ(of("cell_start").size(), 1u);
  EXPECT_EQ(of("table_end").size(), 1u);
}

struct WzCase {
  int64_t value;
  int32_t length;
  const char* text;
  Status status;
};

// A value that needs more characters than the field has fills it with stars and returns `no_fit`.
// The sign counts: -123 just fits in 4, -5 does not fit in 1, and INT64_MIN needs all 20.
TEST(Wzcmchr, WritesRightJustifiedOrFillsWithStars) {
  const WzCase cases[] = {{123, 4, " 123", 0},
                          {-123, 4, "-123", 0},
                          {12345, 4, "****", st::no_fit},
                          {0, 3, "  0", 0},
                          {-5, 1, "*", st::no_fit},
                          {INT64_MIN, 20, "-9223372036854775808", 0},
                          {INT64_MIN, 19, "*******************", st::no_fit}};
  for (const WzCase& c : cases) {
    // Filled with '?' so that a position left unwritten shows up in the comparison.
    std::string field(static_cast<size_t>(c.length), '?');
    EXPECT_EQ(wzcmchr(c.value, field.data(), c.length), c.status) << c.value;
    EXPECT_EQ(field, c.text) << c.value;
  }
}

}  // namespace
