// A printer table whose first column holds cells spanning three rows, each
// cell's text longer than its rows: where a page ends inside a span, the
// span's cell is drawn again at the top of the next page for the rows it
// still covers there, and every line of its text is drawn once, as is every
// cell of the rows.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "printer_fixture.h"

namespace {
using printer_test::PlainPagesTest;
constexpr int kSpans = 60;
constexpr int kLines = 12;  // a span cell's lines: more than its three rows

class RowSpans : public PlainPagesTest {
 protected:
  Status cell(const std::string& text, int32_t rows = 1) {
    Status s = rows > 1 ? ::send(doc_, sel::cell_start, item_text(attr::cell_text, text),
                                 item_i32(attr::span_rows, rows))
                        : ::send(doc_, sel::cell_start, item_text(attr::cell_text, text));
    return failed(s) ? s : ::send(doc_, sel::cell_end);
  }
};

TEST_F(RowSpans, ASpanCutByThePageGoesOnOnTheNext) {
  ASSERT_EQ(::send(doc_, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::body_start), 0) << log_;
  // Two plain rows first, so that the pages do not end where spans end.
  for (const char* z : {"Z1", "Z2"}) {
    ASSERT_EQ(::send(doc_, sel::row_start), 0) << log_;
    ASSERT_EQ(cell(z), 0) << log_;
    ASSERT_EQ(cell(z), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::row_end), 0) << log_;
  }
  for (int k = 1; k <= kSpans; ++k) {
    const std::string a = "A" + std::to_string(k);
    for (int r = 1; r <= 3; ++r) {
      ASSERT_EQ(::send(doc_, sel::row_start), 0) << log_;
      if (r == 1) {
        std::string lines = a + "x1";
        for (int line = 2; line <= kLines; ++line) lines += "\x03n" + a + "x" + std::to_string(line);
        ASSERT_EQ(cell(lines, 3), 0) << log_;
      }
      ASSERT_EQ(cell("B" + std::to_string(k) + "r" + std::to_string(r)), 0) << log_;
      ASSERT_EQ(::send(doc_, sel::row_end), 0) << log_;
    }
  }
  ASSERT_EQ(::send(doc_, sel::body_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::table_end), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::map<std::string, int> seen;
  const auto by_page = pages();
  ASSERT_GE(by_page.size(), 2u) << "the table takes several pages";
  int cut_spans = 0;  // pages that begin inside a span
  for (const auto& [page, texts] : by_page) {
    bool first_b = true;
    for (const DrawOp& o : texts) {
      ++seen[o.text];
      if (o.text[0] != 'B' || !first_b) continue;
      first_b = false;
      if (o.text.back() != '1') ++cut_spans;
    }
  }
  ASSERT_GT(cut_spans, 0) << "a page ends inside a span";
  for (int k = 1; k <= kSpans; ++k)
    for (int line = 1; line <= kLines; ++line) {
      const std::string a = "A" + std::to_string(k) + "x" + std::to_string(line);
      EXPECT_EQ(seen[a], 1) << a;
      const std::string b = "B" + std::to_string(k) + "r" + std::to_string(line);
      if (line <= 3) {
        EXPECT_EQ(seen[b], 1) << b;
      }
    }
}
}  // namespace
