// The description of a table's columns that MARKUP.TABLE_VIEW gives the
// tagsets: heading tree, row-header columns, heading grid and column
// descriptions, from small tables built in the generic view's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "../generic/gendoc/gendoc_fixture.h"
#include "destinations/markup/views/table_columns.h"
#include "tests/destinations/markup/event_recorder.h"

using namespace testing_support;

namespace {

// The name is padded with blanks as the column record holds it; the recorded events show it
// without them, as fmt=BEST.
constexpr std::string_view kBest = "BEST                            ";

// Builds a table by hand and reads back the events its description sends. A test adds columns and
// spans, then the heading row and any rows above it; describe() runs markup_table_columns on the
// recording document and returns one string per event. The helpers after it cut those strings down
// to names, sections and counts.
class TableColumns : public GendocTest {
 protected:
  void SetUp() override {
    GendocTest::SetUp();
    add_recording_document();
    body() = Body{};
    ASSERT_EQ(host_new_inst("trec", "doc", &doc_, nullptr, 0, nullptr), 0);
  }
  // gtest runs TearDown even when SetUp stopped at a failed ASSERT, so the document may not exist.
  void TearDown() override {
    if (doc_) host_delete(doc_);
    body() = Body{};
    GendocTest::TearDown();
  }

  // Appends a column at the next position, counted from 1, and links it to the one before. An
  // empty header turns its printing off, which heading_row makes an empty cell. The returned
  // reference lets a test change the record before the grid is built.
  GenColumn& column(std::string_view header, int32_t type = 1, char justification = 'L') {
    GenColumn& c = columns_.emplace_back();
    c.position = ++table_.visible_count;
    c.header = header;
    c.print_header = !header.empty();
    c.value_type = type;
    c.justification = justification;
    c.format_width = 8;
    c.decimals = -1;
    c.format_name = kBest;
    if (columns_.size() > 1) columns_[columns_.size() - 2].next = &c;
    table_.first = &columns_.front();
    return c;
  }
  // `first` and `last` are column positions counted from 1, both included.
  GenSpan& span(std::string_view text, int32_t first, int32_t last) {
    GenSpan& s = spans_.emplace_back();
    s.text = text;
    s.first = first;
    s.last = last;
    return s;
  }
  // The column headings as the grid's first row.
  void heading_row() {
    // Follows only the `next` chain, so a column stacked under another gets no cell. All columns
    // must be added before this is called, and it must come before span_row, because the grid is
    // kept from the lowest row up.
    TitleRow row;
    for (GenColumn* c = table_.first; c; c = c->next)
      row.push_back(c->print_header ? TitleCell{c, titlecell::heading, titlecell::heading, 1}
                                    : TitleCell{nullptr, 0, titlecell::empty, 1});
    grid_.rows.push_back(row);
  }
  // A row above with the span over its columns, nothing elsewhere.
  void span_row(const GenSpan& s) {
    // Positions count from 1 and cells from 0: a span over 2 to 4 fills cells 1 to 3, each
    // pointing at the same span. The row's length is the column count at the time of the call.
    TitleRow row(static_cast<size_t>(table_.visible_count), TitleCell{nullptr, 0, titlecell::empty, 1});
    for (int32_t p = s.first; p <= s.last; ++p) row[static_cast<size_t>(p - 1)] = {&s, titlecell::spanning, titlecell::spanning, 1};
    grid_.rows.push_back(row);
  }

  std::vector<std::string> describe() {
    // Clears first, so the result holds this run's events only and a test may describe more than
    // once.
    body().events.clear();
    EXPECT_EQ(markup_table_columns(&table_, doc_, grid_), 0);
    return body().events;
  }
  // Keeps the text before the first blank and the closing mark: "cellspec s=HeaderEmpty span=3
  // rows=1" becomes "cellspec", while "rowspec /" stays as it is.
  static std::vector<std::string> names(const std::vector<std::string>& events) {
    std::vector<std::string> out;
    for (const std::string& e : events) out.push_back(e.substr(0, e.find(' ')) + (e.find(" /") != std::string::npos ? " /" : ""));
    return out;
  }
  // Returns what lies strictly between the first `from` and the next `to`. If either is not found
  // the result is empty, just as for a section with nothing in it.
  static std::vector<std::string> between(const std::vector<std::string>& events, const std::string& from,
                                          const std::string& to) {
    auto a = std::find(events.begin(), events.end(), from);
    auto b = std::find(a, events.end(), to);
    return b == events.end() ? std::vector<std::string>{} : std::vector<std::string>(a + 1, b);
  }
  static int count(const std::vector<std::string>& events, const std::string& name) {
    return static_cast<int>(std::count(events.begin(), events.end(), name));
  }

  Object* doc_ = nullptr;
  GenTable table_{};
  // Deques, because the table, the links between columns and the grid's cells hold pointers to the
  // elements; adding at the end of a deque does not move those already there.
  std::deque<GenColumn> columns_;
  std::deque<GenSpan> spans_;
  TitleGrid grid_;
};

// With no identifier and no span there is neither a row_group nor a span_group: the heading tree
// comes first, then one grid row, then the column descriptions in a single colgroup.
TEST_F(TableColumns, APlainTableHasOneEntryPerColumnAndOneGridRow) {
  column("Name");
  column("Height", 5, 'C');
  heading_row();
  const auto n = names(describe());
  EXPECT_EQ(n, (std::vector<std::string>{
                   "table_headers", "sub_header_colspec", "col_header_label", "col_header_label /",
                   "sub_header_colspec /", "sub_header_colspec", "col_header_label", "col_header_label /",
                   "sub_header_colspec /", "table_headers /", "rowspec", "cellspec", "cellspecsep", "cellspec",
                   "rowspec /", "colspecs", "colgroup", "colspec_entry", "sub_colspec_header", "colspec_entry /",
                   "colspecsep", "colspec_entry", "sub_colspec_header", "colspec_entry /", "colgroup /",
                   "colspecs /"}));
  // A centred number is written right-justified, a character column as "$".
  const auto e = body().events;
  // Each column takes four events after the opening table_headers, so the first column's entry is
  // at 1 and the second's at 5.
  EXPECT_NE(e[5].find("j=R"), std::string::npos) << e[5];
  EXPECT_NE(e[1].find("fmt=$"), std::string::npos) << e[1];
}

// For a numeric column, 84 gives D with precision 4, 98 gives D with 3, 99 gives BEST with no
// precision, and 50 gives neither item. A character column shows "$" with the code as its
// precision.
TEST_F(TableColumns, FormatsFollowTheDecimalsCode) {
  struct Case {
    int32_t type, decimals;
    std::string items;  // what the column's entry ends with
  } cases[] = {
      {5, 84, "prec=4 fmt=D"}, {5, 98, "prec=3 fmt=D"}, {5, 99, "fmt=BEST"}, {5, 2, "prec=2 fmt=BEST"},
      {5, 50, ""}, {1, 7, "prec=7 fmt=$"},
  };
  for (const Case& c : cases) {
    // All three go together: the table and the grid point into the columns, and column() numbers
    // from the table's visible count.
    columns_.clear();
    table_ = GenTable{};
    grid_ = TitleGrid{};
    column("X", c.type, 'R').decimals = c.decimals;
    heading_row();
    const auto e = describe();
    const std::string& entry = e[1];  // the column's sub_header_colspec
    // Takes what follows "stacked=0", which is 9 characters long. The rest begins with a blank
    // when there are items, hence the blank added to the expected text.
    const std::string tail = entry.substr(entry.find("stacked=0") + 9);
    EXPECT_EQ(tail, c.items.empty() ? "" : " " + c.items) << c.type << " " << c.decimals << ": " << entry;
  }
}

// The first two of five columns are identifiers. They form the row group, and the colgroup closes
// after the second entry with no colspecsep before the next colgroup opens.
TEST_F(TableColumns, IdentifierColumnsFormTheRowGroupAndBreakTheColgroup) {
  for (int i = 0; i < 5; ++i) column("H");
  columns_[0].identifier = columns_[1].identifier = true;
  heading_row();
  const auto n = names(describe());
  const auto group = between(n, "row_group", "row_group /");
  EXPECT_EQ(count(group, "row_header_spec"), 2);
  EXPECT_EQ(count(group, "sub_rowheader_colspec"), 2);
  const auto cols = between(n, "colspecs", "colspecs /");
  // The first search stops past the first column's entry and the next past the second's, so
  // `after` is the event that follows the last identifier.
  const auto second_end = std::find(cols.begin(), cols.end(), "colspec_entry /") + 1;
  const auto after = std::find(second_end, cols.end(), "colspec_entry /") + 1;
  ASSERT_NE(after, cols.end());
  EXPECT_EQ(*after, "colgroup /");
  EXPECT_EQ(*(after + 1), "colgroup");
}

TEST_F(TableColumns, ASpanningHeadingGroupsItsColumnsEverywhere) {
  for (int i = 0; i < 5; ++i) column("H");
  heading_row();
  span_row(span("Measures", 2, 4));
  const auto e = describe();
  const auto n = names(e);
  EXPECT_EQ(count(n, "span_group"), 1);
  EXPECT_EQ(count(between(n, "span_group", "span_group /"), "span_header_colspec"), 3);
  // The search wants the name at the very start and a blank after it, so row_header_spec does not
  // match.
  const auto it = std::find_if(e.begin(), e.end(), [](const std::string& x) { return x.rfind("header_spec ", 0) == 0; });
  ASSERT_NE(it, e.end());
  EXPECT_NE(it->find("from=2 to=4"), std::string::npos) << *it;
  const auto headers = between(n, "header_spec", "header_spec /");
  EXPECT_EQ(count(headers, "sub_header_colspec"), 3);
  // The grid's upper row: empty, the span and two continuations, empty.
  const auto upper = between(n, "rowspec", "rowspec /");
  // The span over three columns has two continuations. The empty position after it has one of its
  // own and no separator before it, while the leading empty position is a lone cellspec.
  EXPECT_EQ(upper, (std::vector<std::string>{"cellspec", "cellspecsep", "cellspec", "cellspecspan", "cellspecspan",
                                             "cellspec", "cellspecspan"}));
}

TEST_F(TableColumns, AStackedColumnIsWrittenTwiceInARange) {
  column("A");
  GenColumn& b = column("B");
  // Added without column(), so it takes no position and is not in the `next` chain. Setting
  // stack_next after the copy matters: copied earlier, the lower column would point to itself.
  GenColumn& under = columns_.emplace_back();
  under = b;
  under.header = "B2";
  under.next = nullptr;
  b.stack_next = &under;
  heading_row();
  span_row(span("S", 2, 2));
  const auto e = describe();
  const auto group = between(names(e), "span_group", "span_group /");
  // The span covers one position with two stacked columns, yet three entries are expected.
  EXPECT_EQ(count(group, "span_header_colspec"), 3);
}

TEST_F(TableColumns, EmptyHeadingRunsAreOneCellOrNothing) {
  // A level of nothing but empty positions writes no rowspec.
  for (int i = 0; i < 4; ++i) column(i == 0 ? "First" : "");
  heading_row();
  // A second level with no heading at all; only the heading row may reach the output.
  grid_.rows.push_back(TitleRow(4, TitleCell{nullptr, 0, titlecell::empty, 1}));
  const auto e = describe();
  const auto n = names(e);
  EXPECT_EQ(count(n, "rowspec"), 1);
  // After the first heading, three empty positions: one cell spanning three,
  // no separator before it, then three continuations.
  const auto grid = between(n, "rowspec", "rowspec /");
  EXPECT_EQ(grid, (std::vector<std::string>{"cellspec", "cellspec", "cellspecspan", "cellspecspan", "cellspecspan"}));
  const auto run = std::find_if(e.begin(), e.end(), [](const std::string& x) { return x.find("span=3") != std::string::npos; });
  ASSERT_NE(run, e.end());
  EXPECT_EQ(*run, "cellspec s=HeaderEmpty span=3 rows=1");
}

// Each step of the description answers its own selector.
TEST_F(TableColumns, TheStepsAnswerTheirSelectors) {
  GenColumn& a = column("A");
  column("B");
  heading_row();
  // The items all have id 0 and are told apart by their place: the column, the event to write and
  // a flag.
  AttributeItem one[] = {item_ptr(0, &a), item_i32(0, tev::colspec_entry), item_i32(0, 1)};
  body().events.clear();
  ASSERT_EQ(markup_table_operation(&table_, doc_, sel::write_colspec, 3, one), 0);
  // This step alone writes just the opening entry, without the nested header or the close that the
  // full description has.
  EXPECT_EQ(names(body().events), (std::vector<std::string>{"colspec_entry"}));
  AttributeItem every[] = {item_i32(0, 0)};
  body().events.clear();
  ASSERT_EQ(markup_table_operation(&table_, doc_, sel::write_colspecs, 1, every), 0);
  EXPECT_EQ(count(names(body().events), "colspec_entry"), 2);
  AttributeItem grid[] = {item_ptr(0, &grid_)};
  body().events.clear();
  ASSERT_EQ(markup_table_operation(&table_, doc_, sel::write_allspecs, 1, grid), 0);
  EXPECT_EQ(names(body().events).front(), "rowspec");
  // A missing heading is refused with bad_item.
  AttributeItem none[] = {item_ptr(0, nullptr)};
  EXPECT_EQ(markup_table_operation(&table_, doc_, sel::header_spec, 1, none), st::bad_item);
}

}  // namespace
