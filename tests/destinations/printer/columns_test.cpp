// Text columns on the capture device: with three columns asked for, each
// page's text runs down the first column, then the second and the third, in
// order, each column the width the body leaves for three with half an inch
// between them, and nothing below the body.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "destinations/printer/pages/page_rules.h"
#include "printer_fixture.h"

namespace {
using printer_test::CapturedPrinterTest;

class Columns : public CapturedPrinterTest {
 protected:
  Status paragraph(std::string_view text) {
    Status s = ::send(doc_, sel::paragraph_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
};

TEST_F(Columns, TextRunsDownEachColumnInTurn) {
  g_->printer_columns = 3;
  ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  for (int k = 1; k <= 400; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const int32_t gap = g_->res_x / 2;
  const int32_t width = pso_column_width(g_->printable_width, gap, 3);
  std::map<int, std::vector<DrawOp>> by_page;
  int page = 1;
  for (const DrawOp& o : ops()) {
    if (o.op == drawop::flush) ++page;
    if (o.op == drawop::text && !o.raw && o.text.rfind("Line ", 0) == 0) by_page[page].push_back(o);
  }
  ASSERT_GE(by_page.size(), 2u);
  int next = 1;
  for (const auto& [number, texts] : by_page) {
    SCOPED_TRACE(number);
    std::set<int32_t> used;
    int32_t last_column = -1, last_y = INT32_MIN;
    for (const DrawOp& o : texts) {
      EXPECT_EQ(o.text, "Line " + std::to_string(next)) << "in order, each once";
      ++next;
      EXPECT_LE(o.a[1], g_->margins[1] + g_->printable_height);
      // Which column the text stands in, from its left edge (lines are centred in theirs).
      const int32_t column = (o.a[0] - g_->margins[0]) / (width + gap);
      EXPECT_LE(o.a[0] - g_->margins[0] - column * (width + gap), width) << o.text << " inside its column";
      EXPECT_GE(column, last_column) << o.text << ": the next column is to the right";
      if (column != last_column) last_y = INT32_MIN;
      EXPECT_GT(o.a[1], last_y) << o.text << " down the column";
      last_column = column, last_y = o.a[1];
      used.insert(column);
    }
    if (number == 1) {
      EXPECT_EQ(used, (std::set<int32_t>{0, 1, 2}));
    }
  }
  EXPECT_EQ(next, 401);
}
}  // namespace

namespace {
using printer_test::CapturedPrinterTest;

// Two columns asked for after a page was begun without them: the next
// document start ends that page, and the text after it runs in two columns.
TEST_F(Columns, AColumnChangeAtTheDocumentStartBeginsAPage) {
  ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  ASSERT_EQ(paragraph("Alone"), 0) << log_;
  g_->printer_columns = 2;
  ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  for (int k = 1; k <= 150; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const int32_t gap = g_->res_x / 2;
  const int32_t width = pso_column_width(g_->printable_width, gap, 2);
  int page = 1, alone_page = 0, first_line_page = 0;
  std::set<int32_t> columns_on_second;
  for (const DrawOp& o : ops()) {
    if (o.op == drawop::flush) ++page;
    if (o.op != drawop::text || o.raw) continue;
    if (o.text == "Alone") alone_page = page;
    if (o.text == "Line 1") first_line_page = page;
    if (o.text.rfind("Line ", 0) == 0 && page == first_line_page)
      columns_on_second.insert((o.a[0] - g_->margins[0]) / (width + gap));
  }
  EXPECT_EQ(alone_page, 1);
  EXPECT_EQ(first_line_page, 2) << "the columns begin a page";
  EXPECT_EQ(columns_on_second, (std::set<int32_t>{0, 1}));
}
}  // namespace
