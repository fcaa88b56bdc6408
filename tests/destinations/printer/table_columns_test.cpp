// A long narrow table laid out for text columns, on the capture device: its
// rows run down the first column of the page, then the second, then go on in
// the first column of the next page; every column begins with the head, every
// body row is drawn once and in order, and nothing goes below the body. What
// follows the table goes below its lowest column.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "destinations/printer/pages/columns.h"
#include "printer_fixture.h"

namespace {
using printer_test::PlainPagesTest;

class TableColumns : public PlainPagesTest {
 protected:
  // A head row "Head1 Head2" over `rows` rows "r<n>a r<n>b", in `columns` text columns.
  void table(int rows, int columns) {
    ASSERT_EQ(::send(doc_, sel::table_start, item_i32(attr::printer_columns, columns)), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_start), 0);
    ASSERT_EQ(row({"Head1", "Head2"}), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::head_end), 0);
    ASSERT_EQ(::send(doc_, sel::body_start), 0);
    for (int r = 1; r <= rows; ++r) ASSERT_EQ(row({"r" + std::to_string(r) + "a", "r" + std::to_string(r) + "b"}), 0);
    ASSERT_EQ(::send(doc_, sel::body_end), 0);
    ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  }

  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }

  // Which of `columns` equal parts of the body a drawing at device x stands in.
  int column_of(int32_t x, int columns) const {
    return static_cast<int>(int64_t{x - g_->margins[0]} * columns / g_->printable_width);
  }
};

TEST_F(TableColumns, ALongNarrowTableRunsDownEachColumnThenTheNextPage) {
  // A page holds two columns of 79 rows: the second page's first column
  // holds the last 42.
  constexpr int kRows = 200;
  ASSERT_EQ(paragraph("Before"), 0) << log_;
  table(kRows, 2);
  ASSERT_EQ(paragraph("After"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_FALSE(pso_in_table_column(doc_)) << "the columns are closed with the table";

  int next = 1, pages_with_rows = 0;
  std::map<int, int32_t> lowest_row;  // by page
  int32_t after_y = -1, after_page = 0, last_page = 0;
  for (const auto& [page, texts] : pages()) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::map<int, int32_t> head_y;  // by column
    std::set<int> row_columns;
    int last_column = -1;
    int32_t last_y = INT32_MIN;
    for (const DrawOp& o : texts) {
      EXPECT_LE(o.a[1], g_->margins[1] + g_->printable_height) << o.text << " inside the body";
      const int column = column_of(o.a[0], 2);
      if (o.text == "Head1") {
        EXPECT_EQ(head_y.count(column), 0u) << "one head a column";
        head_y[column] = o.a[1];
      }
      if (o.text == "After") after_y = o.a[1], after_page = page;
      if (o.text.size() < 3 || o.text[0] != 'r' || o.text.back() != 'a') continue;
      EXPECT_EQ(o.text, "r" + std::to_string(next) + "a") << "every row once, in order";
      ++next;
      EXPECT_GE(column, last_column) << o.text << ": the next column is to the right";
      if (column != last_column) last_y = INT32_MIN;
      EXPECT_GT(o.a[1], last_y) << o.text << " down its column";
      ASSERT_EQ(head_y.count(column), 1u) << o.text << ": its column begins with the head";
      EXPECT_LT(head_y[column], o.a[1]) << o.text << " below the head";
      last_column = column, last_y = o.a[1];
      row_columns.insert(column);
      lowest_row[page] = std::max(lowest_row[page], o.a[1]);
      last_page = page;
    }
    if (!row_columns.empty()) ++pages_with_rows;
    if (next <= kRows) {
      EXPECT_EQ(row_columns, (std::set<int>{0, 1})) << "a full page fills both columns";
    }
  }
  EXPECT_EQ(next, kRows + 1);
  EXPECT_GE(pages_with_rows, 2) << "the rows take more than one page";
  EXPECT_EQ(after_page, last_page) << "what follows the table stands on its last page";
  EXPECT_GT(after_y, lowest_row[last_page]) << "below the lowest column";
  EXPECT_LT(after_y, lowest_row[last_page] + 3 * (g_->res_y / 6)) << "right below it";
}

// A table too wide for two columns side by side is laid out in one: it
// flows down the page as any table does, and opens no column region.
TEST_F(TableColumns, ATableTooWideForTwoColumnsStaysInOne) {
  const std::string wide(30, 'w');
  ASSERT_EQ(::send(doc_, sel::table_start, item_i32(attr::printer_columns, 2)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_start), 0);
  for (int r = 1; r <= 5; ++r) ASSERT_EQ(row({wide + std::to_string(r), wide}), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_end), 0);
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  EXPECT_FALSE(pso_in_table_column(doc_));
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::set<int> columns;
  const auto drawn = pages();
  ASSERT_EQ(drawn.count(1), 1u);
  for (const DrawOp& o : drawn.at(1))
    if (o.text.rfind(wide, 0) == 0 && o.text.size() > wide.size()) columns.insert(column_of(o.a[0], 2));
  EXPECT_EQ(columns, std::set<int>{0});
}

// The next column of a table stands its own width and the gap to the right
// of the last one, while it stands whole inside the region below; after the
// last, the page ends and the first column opens again at the region's left.
// Five columns of 100 three apart on a region 516 wide: a sixth would begin
// inside it (at 515) but run past its edge, so it is never opened.
TEST_F(TableColumns, TheNextColumnStandsWholeInsideTheRegionOrOnTheNextPage) {
  struct Case {
    int32_t columns, gap, region, width, moves;
  };
  const Case cases[] = {{3, 30, 600, 180, 2}, {5, 3, 516, 100, 4}, {2, 0, 201, 100, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, gap " + std::to_string(c.gap));
    ASSERT_EQ(paragraph("Before"), 0) << log_;
    MinipageRecord& page = g_->minipages[0];
    page.width = c.region;
    bool opened = false;
    ASSERT_EQ(pso_open_table_columns(doc_, c.columns, c.gap, &opened), 0) << log_;
    ASSERT_TRUE(opened);
    ASSERT_EQ(g_->minipage_depth, 1);
    EXPECT_EQ(g_->minipages[1].width, c.width);
    const size_t flushes = ops().size();
    for (int k = 1; k <= c.moves; ++k) {
      ASSERT_EQ(pso_next_table_column(doc_), 0) << log_;
      EXPECT_EQ(g_->minipages[1].left - page.left, k * (c.width + c.gap)) << "move " << k;
    }
    ASSERT_EQ(pso_next_table_column(doc_), 0) << log_;
    ASSERT_EQ(g_->minipage_depth, 1);
    EXPECT_EQ(g_->minipages[1].left, page.left) << "the first column of the next page";
    EXPECT_EQ(g_->minipages[1].width, c.width);
    int ended = 0;
    for (size_t k = flushes; k < ops().size(); ++k) ended += ops()[k].op == drawop::flush;
    EXPECT_EQ(ended, 1) << "the page ended";
    ASSERT_EQ(pso_close_table_columns(doc_), 0) << log_;
    EXPECT_EQ(g_->minipage_depth, 0);
    EXPECT_FALSE(pso_in_table_column(doc_));
  }
}
}  // namespace
