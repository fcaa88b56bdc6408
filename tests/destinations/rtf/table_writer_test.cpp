// The RTF table writer on its own: borders, panels, merged cells and text
// columns, from rows put into its work file by hand.
#include <gtest/gtest.h>

#include "destinations/rtf/tables/table_writer.h"
#include "rtf_fixture.h"
#include "string_sink.h"

namespace {
using rtf_test::count_of;
using rtf_test::StringSink;

RtfEnvRecord boxed() {
  RtfEnvRecord t{};
  t.resolved = 1;
  t.border_width = 20;
  t.rule_width = 10;
  t.border_colour = 3;
  t.general_style = rtfborder::unset;
  for (int32_t& s : t.side_style) s = rtfborder::unset;
  return t;
}
constexpr int32_t kBoxAll = 0xE00F;  // frame on every side, rules between rows and columns

TEST(RtfTableWriter, TextColumnsNeverDivideByAZeroWidth) {
  struct Case {
    int32_t asked, width, available, want;
  } cases[] = {{3, 3000, 9000, 2}, {3, 0, 9000, 1}, {1, 3000, 9000, 1}, {4, 2000, 9000, 3},
               {2, 5000, 9000, 1}, {5, 100, 9000, 5}, {3, -5, 9000, 1}, {3, 3000, 0, 1}};
  for (const Case& c : cases)
    EXPECT_EQ(rtf_text_columns(c.asked, c.width, c.available), c.want) << c.asked << " " << c.width;
}

TEST(RtfTableWriter, BorderStylesAndWidths) {
  const bool all[4] = {true, true, true, true};
  RtfEnvRecord t = boxed();
  t.general_style = rtf_border_style("dashed");
  t.side_width[rtfside::bottom] = 15;
  std::string b = rtf_cell_borders(&t, kBoxAll, all, false);
  EXPECT_NE(b.find("\\clbrdrb\\brdrdash\\brdrw15\\brdrcf3"), std::string::npos) << b;
  EXPECT_NE(b.find("\\clbrdrt\\brdrdash\\brdrw20\\brdrcf3"), std::string::npos) << b;
  // A solid side does not override a double general style; a hidden side is left out.
  t.general_style = rtf_border_style("DOUBLE");
  t.side_style[rtfside::bottom] = rtf_border_style("Solid");
  t.side_style[rtfside::left] = rtf_border_style("hidden");
  b = rtf_cell_borders(&t, kBoxAll, all, false);
  EXPECT_NE(b.find("\\clbrdrb\\brdrdb"), std::string::npos) << b;
  EXPECT_EQ(b.find("\\clbrdrl"), std::string::npos) << b;
  // A spacer row's cells take top and bottom only; inner sides take the rule width.
  const bool inner[4] = {false, false, false, false};
  b = rtf_cell_borders(&t, kBoxAll, inner, true);
  EXPECT_EQ(count_of(b, "\\clbrdr"), 2) << b;
  EXPECT_NE(b.find("\\brdrw10"), std::string::npos) << b;
  // No frame and no rules: nothing.
  EXPECT_EQ(rtf_cell_borders(&t, 0, all, false), "");
  EXPECT_EQ(rtf_border_style("wavy"), rtfborder::solid);
  EXPECT_EQ(rtf_border_style(""), rtfborder::unset);
}

RtfSpoolCell cell(int32_t column, std::string text, int32_t rows = 1, int32_t span = 1) {
  RtfSpoolCell c;
  c.first_column = column;
  c.span = span;
  c.row_span = rows;
  c.text = std::move(text);
  return c;
}

RtfSpoolRow row(int32_t section, std::vector<RtfSpoolCell> cells, char control = 0) {
  RtfSpoolRow r;
  r.section = section;
  r.control = control;
  r.cells = std::move(cells);
  return r;
}

RtfTableLayout three_columns(int32_t panels) {
  RtfTableLayout l;
  l.panels = panels;
  l.columns = {{1, panels > 1 ? -1 : 0, 1000, 0}, {2, 0, 2000, 0}, {3, panels > 1 ? 1 : 0, 3000, 0}};
  l.align = "\\trql";
  return l;
}

std::string written(const RtfTableLayout& layout, const std::vector<RtfSpoolRow>& rows) {
  RtfRowSpool spool;
  for (const RtfSpoolRow& r : rows) EXPECT_EQ(spool.add(r), 0);
  StringSink out;
  RtfTableWriter writer(out, layout);
  for (int32_t p = 0; p < layout.panels; ++p) {
    if (p > 0) out.put("\\pard\\par", 1);
    EXPECT_EQ(writer.panel(spool, p), 0);
  }
  return out.bytes;
}

TEST(RtfTableWriter, RowsOnceWithTheirRightEdges) {
  const std::string rtf = written(three_columns(1), {row(0, {cell(1, "h1"), cell(2, "h2"), cell(3, "h3")}),
                                                     row(1, {cell(1, "a"), cell(2, "b"), cell(3, "c")})});
  EXPECT_EQ(count_of(rtf, "\\trowd"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "\\trhdr"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "\\pard\\par"), 0) << rtf;
  EXPECT_EQ(count_of(rtf, "\\cellx1000"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "\\cellx3000"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "\\cellx6000"), 2) << rtf;
  EXPECT_LT(rtf.find("{h3\\cell}"), rtf.find("{a\\cell}")) << rtf;
  // A head row keeps with the next; the body's last row does not.
  EXPECT_NE(rtf.find("\\intbl\\keepn{h1"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\intbl{a\\cell}"), std::string::npos) << rtf;
}

// Panels: the identifier column in each, the others in theirs; the right
// edges start again in each panel.
TEST(RtfTableWriter, EachPanelWritesTheWholeTableWithItsColumns) {
  const std::string rtf =
      written(three_columns(2), {row(1, {cell(1, "id"), cell(2, "two"), cell(3, "three")}), row(1, {cell(1, "id2")})});
  EXPECT_EQ(count_of(rtf, "\\pard\\par"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "{id\\cell}"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "{two\\cell}"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "{three\\cell}"), 1) << rtf;
  const size_t second = rtf.find("\\pard\\par");
  EXPECT_LT(rtf.find("two"), second) << rtf;
  EXPECT_GT(rtf.find("three"), second) << rtf;
  EXPECT_NE(rtf.find("\\cellx4000", second), std::string::npos) << rtf;  // 1000 + 3000
}

// A cell over two rows: "\clvmgf" in its row, the same definition with
// "\clvmrg" and an empty cell in the next, and nothing left over after.
TEST(RtfTableWriter, AMergedCellContinuesInTheRowBelow) {
  RtfEnvRecord t = boxed();
  t.general_style = rtf_border_style("groove");
  t.side_colour[0] = 12345;
  t.side_colour[1] = 23456;
  t.side_colour[2] = 34567;
  t.side_colour[3] = 45678;
  RtfTableLayout l = three_columns(1);
  l.table = &t;
  l.rules = kBoxAll;
  RtfSpoolCell merged = cell(1, "tall", 2);
  merged.background = 98765;
  const std::string rtf = written(l, {row(1, {merged, cell(2, "b1"), cell(3, "c1")}),
                                      row(1, {cell(2, "b2"), cell(3, "c2")}), row(1, {cell(1, "x"), cell(2, "y")})});
  ASSERT_EQ(count_of(rtf, "\\clvmgf"), 1) << rtf;
  ASSERT_EQ(count_of(rtf, "\\clvmrg"), 1) << rtf;
  const size_t first = rtf.find("\\clvmgf");
  const size_t again = rtf.find("\\clvmrg");
  EXPECT_LT(first, again);
  // In the second row the continuation comes first, in its column's place.
  EXPECT_LT(rtf.find("\\pard\\plain\\intbl{\\cell}"), rtf.find("{b2\\cell}")) << rtf;
  // The continuation's definition is the first's whole (borders, shading and
  // right edge), however long it is.
  const size_t line = rtf.rfind('\n', first) + 1;
  std::string definition = rtf.substr(line, rtf.find('\n', first) - line);
  definition.replace(definition.find("\\clvmgf"), 7, "\\clvmrg");
  EXPECT_GT(definition.size(), 150u);
  EXPECT_NE(rtf.find(definition), std::string::npos) << definition << "\n" << rtf;
  EXPECT_EQ(count_of(rtf, "\\pard\\plain\\intbl{\\cell}"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "{x\\cell}"), 1) << rtf;
}

TEST(RtfTableWriter, ASpacerRowBeforeItsRow) {
  const std::string rtf = written(three_columns(1), {row(0, {cell(1, "h")}), row(1, {cell(1, "a"), cell(2, "b")}, '3'),
                                                     row(1, {cell(1, "c"), cell(2, "d")}, 'B')});
  EXPECT_NE(rtf.find("\\trowd\\trkeep\\trrh-150"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\trowd\\trkeep\\trrh-80"), std::string::npos) << rtf;
  EXPECT_EQ(count_of(rtf, "{\\row}"), 5) << rtf;
  EXPECT_LT(rtf.find("\\trrh-150"), rtf.find("{a\\cell}")) << rtf;
}

TEST(RtfTableWriter, AlignmentOrTheTablesLeftEdge) {
  RtfTableLayout l = three_columns(1);
  l.align = "\\trqr";
  EXPECT_NE(written(l, {row(1, {cell(1, "a")})}).find("\\trowd\\trkeep\\trqr"), std::string::npos);
  l.x = 360;
  const std::string rtf = written(l, {row(1, {cell(1, "a")})});
  EXPECT_NE(rtf.find("\\trleft360"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("\\trqr"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\cellx1360"), std::string::npos) << rtf;
}

// A body cell of a decimal column takes a decimal tab where the column's
// decimal points line up; without a measured place it aligns right.
TEST(RtfTableWriter, DecimalCellsAlignOnTheirPoint) {
  RtfTableLayout l = three_columns(1);
  l.columns[1].decimal = 500;
  RtfSpoolCell aligned = cell(2, "3.25"), unmeasured = cell(3, "7.5");
  aligned.decimal = unmeasured.decimal = 1;
  const std::string rtf = written(l, {row(1, {cell(1, "a"), aligned, unmeasured})});
  EXPECT_NE(rtf.find("\\ql\\tqdec\\tx500{\\tab 3.25\\cell}"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\qr{7.5\\cell}"), std::string::npos) << rtf;
}

TEST(RtfTableWriter, RowRecordsReadBackAndRefuseATruncatedOne) {
  RtfSpoolRow r = row(2, {cell(3, std::string(5000, 'x'), 2, 2)}, '4');
  r.keep = 1;
  r.cells[0].words = "\\qc";
  const std::string record = rtf_row_record(r);
  RtfSpoolRow back;
  ASSERT_TRUE(rtf_read_row_record(record, &back));
  EXPECT_EQ(back.section, 2);
  EXPECT_EQ(back.control, '4');
  ASSERT_EQ(back.cells.size(), 1u);
  EXPECT_EQ(back.cells[0].text.size(), 5000u);
  EXPECT_EQ(back.cells[0].row_span, 2);
  EXPECT_FALSE(rtf_read_row_record(std::string_view(record).substr(0, record.size() - 1), &back));
}

// Kept paragraph words go into a record by number and come back whole; once
// the table of words is full, further words go in whole; a number the table
// does not hold refuses the record.
TEST(RtfTableWriter, RowRecordsNameKeptWordsByNumber) {
  RtfSpoolWords words;
  RtfSpoolRow r = row(1, {cell(1, "a"), cell(2, "b"), cell(3, "c")});
  r.cells[0].words = r.cells[2].words = "\\ql\\sb60\\sa60\\f1\\fs20\\cf1 ";
  r.cells[1].words = "\\qr\\sb60\\sa60\\f1\\fs20\\cf1 ";
  std::string record;
  rtf_row_record(r, &record, &words);
  EXPECT_LT(record.size(), rtf_row_record(r).size()) << "the words are named, not repeated";
  RtfSpoolRow back;
  ASSERT_TRUE(rtf_read_row_record(record, &back, &words));
  ASSERT_EQ(back.cells.size(), 3u);
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(back.cells[k].words, r.cells[k].words) << k;
  EXPECT_FALSE(rtf_read_row_record(record, &back)) << "a number without the table of words";
  for (size_t k = 2; k < RtfSpoolWords::kKept; ++k) EXPECT_GE(words.number(std::to_string(k)), 0);
  EXPECT_EQ(words.number("one more"), -1);
  r.cells[1].words = "one more";
  rtf_row_record(r, &record, &words);
  ASSERT_TRUE(rtf_read_row_record(record, &back, &words));
  EXPECT_EQ(back.cells[1].words, "one more");
  EXPECT_EQ(back.cells[2].words, r.cells[2].words);
}

// The first body row of a table without head rows takes no blank lines of
// its digit (the blank lines before the table stand for them), but 'B' still
// gives its thin row; a long such table framed at the top gets a page-top
// head row of one twip instead.
TEST(RtfTableWriter, TheFirstRowOfATableWithoutHead) {
  std::string rtf = written(three_columns(1), {row(1, {cell(1, "a")}, '3'), row(1, {cell(1, "b")}, '2')});
  EXPECT_EQ(rtf.find("\\trrh-150"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\trrh-100"), std::string::npos) << rtf;
  rtf = written(three_columns(1), {row(1, {cell(1, "a")}, 'B')});
  EXPECT_NE(rtf.find("\\trrh-80"), std::string::npos) << rtf;
  struct Case {
    int32_t rows, rules;
    bool page_top;
  } cases[] = {{21, kBoxAll, true}, {20, kBoxAll, false}, {21, kBoxAll & ~4, false}};
  for (const Case& c : cases) {
    RtfTableLayout l = three_columns(1);
    l.rules = c.rules;
    std::vector<RtfSpoolRow> rows(static_cast<size_t>(c.rows), row(1, {cell(1, "x")}));
    rtf = written(l, rows);
    EXPECT_EQ(count_of(rtf, "\\trowd\\trkeep\\trhdr\\trrh-1\\trql"), c.page_top ? 1 : 0) << c.rows << " " << c.rules;
  }
}

// A row the engine found too tall for what is left of the page starts a new
// page; a style's cell height makes the row exactly that high, and only that row.
TEST(RtfTableWriter, PageBreakBeforeARowAndExactHeights) {
  RtfSpoolRow tall = row(1, {cell(1, "b")});
  tall.page_break = 1;
  tall.height = 500;
  const std::string rtf =
      written(three_columns(1), {row(0, {cell(1, "h")}), row(1, {cell(1, "a")}), tall, row(1, {cell(1, "c")})});
  const size_t after = rtf.rfind("\\trowd");
  ASSERT_LT(after, rtf.find("{c\\cell}")) << rtf;
  EXPECT_EQ(rtf.substr(after, rtf.find("{c\\cell}") - after).find("\\trrh"), std::string::npos) << rtf;
  ASSERT_EQ(count_of(rtf, "{\\pard\\page\\par}"), 1) << rtf;
  EXPECT_LT(rtf.find("{a\\cell}"), rtf.find("{\\pard\\page\\par}")) << rtf;
  EXPECT_LT(rtf.find("{\\pard\\page\\par}"), rtf.find("\\trhdr\\trrh-1")) << "a page-top row follows the break\n" << rtf;
  EXPECT_EQ(count_of(rtf, "\\trrh-500"), 1) << rtf;
  EXPECT_LT(rtf.find("\\trrh-500"), rtf.find("{b\\cell}")) << rtf;
}

TEST(RtfTableWriter, PanelFlagsChooseTheRowsOfEachPanel) {
  struct Case {
    int32_t flags, panel, panels;
    bool in;
  } cases[] = {{0, 0, 3, true}, {0, 2, 3, true}, {1, 0, 3, true},  {1, 1, 3, false}, {2, 0, 3, false},
               {2, 2, 3, true}, {3, 0, 3, false}, {2, 0, 1, true}, {1, 1, 1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(rtf_row_in_panel(c.flags, c.panel, c.panels), c.in) << c.flags << " " << c.panel << " " << c.panels;
  RtfSpoolRow first = row(1, {cell(1, "id"), cell(2, "first only")}), last = row(1, {cell(1, "id"), cell(3, "last only")});
  first.panel_flags = 1;
  last.panel_flags = 2;
  const std::string rtf = written(three_columns(2), {row(1, {cell(1, "id"), cell(2, "two"), cell(3, "three")}), first, last});
  const size_t second = rtf.find("\\pard\\par");
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(rtf.find("first only"), second) << rtf;
  EXPECT_EQ(count_of(rtf, "first only"), 1) << rtf;
  EXPECT_GT(rtf.find("last only"), second) << rtf;
  EXPECT_EQ(count_of(rtf, "last only"), 1) << rtf;
}

// Interleaved: each row's panels follow each other; the last head row heads
// every panel, the others only the first; the identifier cell is merged down
// its row's panels.
TEST(RtfTableWriter, InterleavedPanelsFollowEachOtherRowByRow) {
  RtfTableLayout l = three_columns(2);
  l.interleaved = true;
  RtfRowSpool spool;
  for (const RtfSpoolRow& r : {row(0, {cell(1, "title"), cell(2, "t2"), cell(3, "t3")}),
                               row(0, {cell(1, "Id"), cell(2, "Two"), cell(3, "Three")}),
                               row(1, {cell(1, "a"), cell(2, "a2"), cell(3, "a3")}),
                               row(1, {cell(1, "b"), cell(2, "b2"), cell(3, "b3")})})
    ASSERT_EQ(spool.add(r), 0);
  StringSink out;
  RtfTableWriter writer(out, l);
  ASSERT_EQ(writer.interleaved(spool), 0);
  const std::string& rtf = out.bytes;
  EXPECT_EQ(count_of(rtf, "{title\\cell}"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "{Id\\cell}"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "\\trhdr"), 3) << rtf;
  EXPECT_EQ(count_of(rtf, "\\pard\\par\n"), 1) << "between the body rows only\n" << rtf;
  EXPECT_EQ(count_of(rtf, "{a\\cell}"), 1) << rtf;
  EXPECT_EQ(count_of(rtf, "\\clvmgf"), 2) << rtf;
  EXPECT_EQ(count_of(rtf, "\\clvmrg"), 2) << rtf;
  size_t at = 0;
  for (const char* order : {"{a\\cell}", "a2", "a3", "\\pard\\par\n", "{b\\cell}", "b2", "b3"}) {
    const size_t found = rtf.find(order, at);
    ASSERT_NE(found, std::string::npos) << order << "\n" << rtf;
    at = found;
  }
}

}  // namespace

namespace {
// Remembers the longest piece it was handed.
class PieceSink : public rtf_test::StringSink {
 public:
  Status put(std::string_view text, int32_t flags) override {
    longest = std::max(longest, text.size());
    return StringSink::put(text, flags);
  }
  size_t longest = 0;
};

class PieceCounter : public rtf_test::StringSink {
 public:
  Status put(std::string_view text, int32_t flags) override {
    ++puts;
    return StringSink::put(text, flags);
  }
  int32_t puts = 0;
};

// A sink that joins lines takes each row as one piece; the bytes are those of
// the pieces written one by one, whatever the row holds: merges, spacer and
// page-top rows, a page break (a piece that is not joined), a long text
// copied from the spool, interleaved panels.
TEST(RtfTableWriter, RowsJoinedOrPieceByPieceWriteTheSameBytes) {
  struct Case {
    const char* what;
    bool interleaved;
    int32_t panels;
  } cases[] = {{"one panel", false, 1}, {"two panels", false, 2}, {"interleaved", true, 2}};
  for (const Case& c : cases) {
    std::string out_of[2];
    int32_t puts[2] = {};
    for (int joined = 0; joined < 2; ++joined) {
      RtfRowSpool spool(8);
      RtfSpoolCell long_cell = cell(2, "");
      ASSERT_EQ(spool.add_text("a long text of the second column", &long_cell.long_text), 0);
      RtfSpoolRow broken = row(1, {cell(1, "after"), cell(2, "break"), cell(3, "x")});
      broken.page_break = 1;
      const std::vector<RtfSpoolRow> rows = {row(0, {cell(1, "h1"), cell(2, "h2"), cell(3, "h3")}),
                                             row(1, {cell(1, "m", 2), long_cell, cell(3, "c")}, '2'),
                                             row(1, {cell(2, "b2"), cell(3, "c2")}), broken};
      for (const RtfSpoolRow& r : rows) ASSERT_EQ(spool.add(r), 0);
      PieceCounter out;
      out.joins = joined == 1;
      RtfTableLayout layout = three_columns(c.panels);
      layout.interleaved = c.interleaved;
      RtfTableWriter writer(out, layout);
      if (c.interleaved) {
        ASSERT_EQ(writer.interleaved(spool), 0);
      } else {
        for (int32_t p = 0; p < layout.panels; ++p) ASSERT_EQ(writer.panel(spool, p), 0);
      }
      out_of[joined] = out.bytes;
      puts[joined] = out.puts;
    }
    EXPECT_EQ(out_of[1], out_of[0]) << c.what;
    EXPECT_NE(out_of[0].find("a long text of the second column"), std::string::npos) << c.what;
    EXPECT_LT(puts[1], puts[0] / 4) << c.what;
  }
}

// A long cell text waits in the spool's text file, not in its row's record,
// and is copied out in pieces of the spool's size in every panel; the texts
// of two long cells stay apart. (The spool's piece is lowered here; it is
// 64 KiB in a table.)
TEST(RtfTableWriter, ALongCellTextIsCopiedInPiecesInEachPanel) {
  constexpr size_t kPiece = 7;
  RtfRowSpool spool(kPiece);
  std::string first, second;
  for (int i = 0; i < 40; ++i) first += static_cast<char>('a' + i % 26);
  for (int i = 0; i < 30; ++i) second += static_cast<char>('0' + i % 10);
  RtfSpoolCell id = cell(1, "");
  RtfSpoolCell other = cell(2, "");
  // As a cell writes its text: a few pieces of any size.
  ASSERT_EQ(spool.add_text(std::string_view(first).substr(0, 5), &id.long_text), 0);
  ASSERT_EQ(spool.add_text(std::string_view(first).substr(5), &id.long_text), 0);
  ASSERT_EQ(spool.add_text(second, &other.long_text), 0);
  EXPECT_EQ(id.long_text.length, 40);
  EXPECT_EQ(other.long_text.at, 40);
  const RtfSpoolRow r = row(1, {id, other, cell(3, "short")});
  EXPECT_LT(rtf_row_record(r).size(), 200u) << "the long texts are not in the record";
  ASSERT_EQ(spool.add(r), 0);
  PieceSink out;
  const RtfTableLayout layout = three_columns(2);
  RtfTableWriter writer(out, layout);
  for (int32_t p = 0; p < 2; ++p) {
    if (p > 0) out.put("\\pard\\par", 1);
    ASSERT_EQ(writer.panel(spool, p), 0);
  }
  out.longest = 0;
  ASSERT_EQ(spool.put_text(id.long_text, out), 0);
  EXPECT_LE(out.longest, kPiece);
  EXPECT_EQ(count_of(out.bytes, "{" + first + "\\cell}"), 2) << "the identifier column is in both panels\n" << out.bytes;
  EXPECT_EQ(count_of(out.bytes, "{" + second + "\\cell}"), 1) << out.bytes;
  EXPECT_EQ(count_of(out.bytes, "{short\\cell}"), 1) << out.bytes;
  // A record that says its text lies past what the file holds is refused.
  RtfLongText beyond{30, 100};
  EXPECT_TRUE(failed(spool.put_text(beyond, out)));
}
}  // namespace
