// Tables on printed pages, driven through the printer adapter as a table
// view drives it and read back from the PDF: a long table goes on over the
// pages it needs with its head rows on top of each, every body row once and
// in order; a table wider than the page is drawn in panels, each chunk of
// rows once per panel on pages that follow each other.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "destinations/generic/include/engine/table_section.h"
#include "destinations/generic/include/tables/table_data.h"
#include "destinations/printer/tables/table.h"
#include "host/core/narrowing.h"
#include "host/graphics/printer_device.h"
#include "printer_fixture.h"
#include "support/consumers.h"

namespace {
using printer_test::PrinterTest;
using testing_support::have;
using testing_support::run;

class TablePages : public PrinterTest {
 public:
  Object* open_pdf(const std::string& name) {
    host_printer_describe(PrinterDescription{});
    EXPECT_EQ(present({item_obj(attr::style, copy_style_), item_text(attr::file_path, path(name)),
                       item_i32(attr::pdf, 1)}),
              0)
        << log_;
    return adapter_ ? pso_oda(adapter_)->document : nullptr;
  }

  void close() {
    ASSERT_EQ(host_delete(adapter_), 0) << log_;
    adapter_ = nullptr;
  }

  static Status row(Object* doc, const std::vector<std::string>& cells) {
    Status s = ::send(doc, sel::row_start);
    for (const std::string& text : cells) {
      if (!failed(s)) s = ::send(doc, sel::cell_start, item_text(attr::cell_text, text));
      if (!failed(s)) s = ::send(doc, sel::cell_end);
    }
    return failed(s) ? s : ::send(doc, sel::row_end);
  }

  // A table of a head row and `rows` body rows of `columns` cells: "Head c"
  // over "r<row>c<column>" (each cell `fill` long).
  void table(Object* doc, int rows, int columns, const std::string& fill = "", std::vector<AttributeItem> start = {}) {
    ASSERT_EQ(wobmth(doc, nullptr, sel::table_start, size32(start.size()), start.data()), 0) << log_;
    ASSERT_EQ(::send(doc, sel::head_start), 0);
    std::vector<std::string> head;
    for (int c = 1; c <= columns; ++c) head.push_back("Head" + std::to_string(c) + fill);
    ASSERT_EQ(row(doc, head), 0) << log_;
    ASSERT_EQ(::send(doc, sel::head_end), 0);
    ASSERT_EQ(::send(doc, sel::body_start), 0);
    for (int r = 1; r <= rows; ++r) {
      std::vector<std::string> cells;
      for (int c = 1; c <= columns; ++c) cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c) + fill);
      ASSERT_EQ(row(doc, cells), 0) << log_;
    }
    ASSERT_EQ(::send(doc, sel::body_end), 0);
    ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  }

  int pages(const std::string& name) {
    const std::string info = run("pdfinfo " + (dir_ / name).string());
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? 0 : std::stoi(info.substr(at + 6));
  }

  std::string page_text(const std::string& name, int page) {
    const std::string k = std::to_string(page);
    return run("pdftotext -layout -f " + k + " -l " + k + " " + (dir_ / name).string() + " -");
  }

  bool readers() { return have("qpdf") && have("pdftotext") && have("pdfinfo"); }

  void check_pdf(const std::string& name) {
    bool ok = false;
    const std::string checked = run("qpdf --check " + (dir_ / name).string() + " 2>&1", &ok);
    EXPECT_TRUE(ok) << checked;
  }
};

// Where `wanted` stands in `text` at or after `from` as a word of its own
// (not the start of a longer number); npos when it is not there.
size_t find_word(const std::string& text, const std::string& wanted, size_t from = 0) {
  for (size_t at = text.find(wanted, from); at != std::string::npos; at = text.find(wanted, at + 1)) {
    const size_t end = at + wanted.size();
    if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return at;
  }
  return std::string::npos;
}

// A table of `rows` rows between two paragraphs: every page of it shows its
// head, every body row once and in order, the paragraphs before and after it.
void expect_long_table(TablePages& test, const std::string& name, int rows) {
  test.check_pdf(name);
  const int n = test.pages(name);
  ASSERT_GT(n, 2) << "the rows take several pages";
  int next = 1;
  bool before = false, after = false;
  for (int page = 1; page <= n; ++page) {
    const std::string text = test.page_text(name, page);
    const size_t head = find_word(text, "Head1");
    ASSERT_NE(head, std::string::npos) << "the head on page " << page;
    if (page == 1) before = find_word(text, "Before") < head;
    size_t at = head;
    for (size_t row; (row = find_word(text, "r" + std::to_string(next) + "c1", at)) != std::string::npos; ++next) {
      const size_t third = find_word(text, "r" + std::to_string(next) + "c3", row);
      EXPECT_LT(third, text.find('\n', row)) << "row " << next << " on one line";
      at = row;
    }
    if (find_word(text, "After") != std::string::npos) after = next == rows + 1 && find_word(text, "After") > at;
  }
  EXPECT_EQ(next, rows + 1) << "every body row once, in order";
  EXPECT_TRUE(before) << "the paragraph before the table stands above it";
  EXPECT_TRUE(after) << "the paragraph after the table follows its last row";
}

void paragraph(Object* doc, const std::string& text) {
  ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, text)), 0);
  ASSERT_EQ(::send(doc, sel::paragraph_end), 0);
}

TEST_F(TablePages, ALongTableGoesOnWithItsHeadOnEveryPage) {
  Object* doc = open_pdf("long.pdf");
  ASSERT_NE(doc, nullptr);
  paragraph(doc, "Before the table");
  table(doc, 250, 3);
  paragraph(doc, "After the table");
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  expect_long_table(*this, "long.pdf", 250);
}

// A table of thousands of rows is drawn while it is built: once a chunk of
// rows has arrived, the full pages it makes are drawn and their rows go; the
// pages read as those of a table drawn whole.
TEST_F(TablePages, ALongTableIsDrawnWhileItIsBuilt) {
  constexpr int kRows = 2600;
  Object* doc = open_pdf("streamed.pdf");
  ASSERT_NE(doc, nullptr);
  paragraph(doc, "Before the table");
  ASSERT_EQ(::send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_start), 0);
  ASSERT_EQ(row(doc, {"Head1", "Head2", "Head3"}), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_end), 0);
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  int dropped_midway = 0;
  for (int r = 1; r <= kRows; ++r) {
    const std::string k = "r" + std::to_string(r);
    ASSERT_EQ(row(doc, {k + "c1", k + "c2", k + "c3"}), 0) << log_;
    if (r == 1500) dropped_midway = pso_table(gendoc_data(doc)->table)->dropped;
  }
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  paragraph(doc, "After the table");
  close();
  EXPECT_GT(dropped_midway, 500) << "the rows of the pages drawn are gone before the table ends";
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  expect_long_table(*this, "streamed.pdf", kRows);
  // No gap where a chunk joins the next: the pages between the first and the
  // last hold as many rows each.
  std::set<int> per_page;
  for (int page = 2; page < pages("streamed.pdf"); ++page) {
    const std::string text = page_text("streamed.pdf", page);
    per_page.insert(static_cast<int>(std::count(text.begin(), text.end(), '\n')));
  }
  EXPECT_EQ(per_page.size(), 1u) << "lines a page";
}

// The rows drawn while the table is built leave its body list: the list holds
// what is still to be drawn, not a slot for every row there was.
TEST_F(TablePages, ALongTableKeepsNoSlotForTheRowsItDrew) {
  constexpr int kRows = 6000;
  Object* doc = open_pdf("slots.pdf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(::send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  int32_t most = 0;
  for (int r = 1; r <= kRows; ++r) {
    const std::string k = "r" + std::to_string(r);
    ASSERT_EQ(row(doc, {k + "c1", k + "c2"}), 0) << log_;
    most = std::max(most, gentable_data(gendoc_data(doc)->table)->lists[section::body].capacity);
  }
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  close();
  EXPECT_LT(most, kRows / 2) << "slots for the rows still to be drawn only";
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  // Every row once, in order, across the chunks.
  int next = 1;
  for (int page = 1; page <= pages("slots.pdf"); ++page) {
    const std::string text = page_text("slots.pdf", page);
    for (size_t at = 0, found; (found = find_word(text, "r" + std::to_string(next) + "c1", at)) != std::string::npos;
         ++next)
      at = found;
  }
  EXPECT_EQ(next, kRows + 1);
}

// Two rows and a paragraph fit on the first page, under the table's head.
TEST_F(TablePages, ASmallTableStaysOnThePage) {
  Object* doc = open_pdf("small.pdf");
  ASSERT_NE(doc, nullptr);
  table(doc, 2, 2);
  ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "Below")), 0) << log_;
  ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("small.pdf");
  ASSERT_EQ(pages("small.pdf"), 1);
  const std::string text = page_text("small.pdf", 1);
  size_t at = 0;
  for (const char* word : {"Head1", "Head2", "r1c1", "r1c2", "r2c1", "r2c2", "Below"}) {
    at = find_word(text, word, at);
    ASSERT_NE(at, std::string::npos) << word << " in its place:\n" << text;
  }
}

// A long narrow table in two text columns, read back from the PDF: a full
// page holds two columns of rows side by side, each under the head, the left
// one read first; every row once, in order, over the pages.
TEST_F(TablePages, ANarrowTableFlowsInTwoTextColumns) {
  constexpr int kRows = 200;
  Object* doc = open_pdf("columns.pdf");
  ASSERT_NE(doc, nullptr);
  table(doc, kRows, 2, "", {item_i32(attr::printer_columns, 2)});
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("columns.pdf");
  const int n = pages("columns.pdf");
  ASSERT_GE(n, 2) << "the rows take more than one page";
  const std::regex first_cell("r([0-9]+)c1");
  int next = 1;
  for (int page = 1; page <= n; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    const std::string text = page_text("columns.pdf", page);
    std::vector<int> left, right;
    int heads = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      for (size_t at = line.find("Head1"); at != std::string::npos; at = line.find("Head1", at + 1)) ++heads;
      int k = 0;
      for (std::sregex_iterator it(line.begin(), line.end(), first_cell), end; it != end; ++it, ++k)
        (k == 0 ? left : right).push_back(std::stoi((*it)[1]));
    }
    if (next + static_cast<int>(left.size()) <= kRows) {
      EXPECT_FALSE(right.empty()) << "a full page fills both columns";
    }
    EXPECT_EQ(heads, right.empty() ? 1 : 2) << "a head atop each column of rows";
    for (const std::vector<int>* column : {&left, &right})
      for (int row : *column) EXPECT_EQ(row, next++) << "down the left column, then the right";
  }
  EXPECT_EQ(next, kRows + 1) << "every body row once";
}

// A paragraph of a million characters (sent in pieces, as an item holds at
// most 65,535 bytes) goes on over as many pages as it needs: its first word
// on the first page, its last word on the last.
TEST_F(TablePages, AMillionCharactersGoOnToTheirLastWord) {
  Object* doc = open_pdf("million.pdf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "")), 0) << log_;
  int words = 0;
  for (size_t sent = 0; sent < 1000000;) {
    std::string piece;
    while (piece.size() < 50000) piece += "w" + std::to_string(words++) + " ";
    ASSERT_EQ(::send(doc, sel::put_string, item_text(0, piece)), 0) << log_;
    sent += piece.size();
  }
  ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("million.pdf");
  const int n = pages("million.pdf");
  ASSERT_GT(n, 100);
  EXPECT_NE(find_word(page_text("million.pdf", 1), "w0"), std::string::npos);
  EXPECT_NE(find_word(page_text("million.pdf", n), "w" + std::to_string(words - 1)), std::string::npos)
      << "the last word on the last page";
}

// Twelve columns too wide for the page: panel by panel, the first column (the
// identifier) on each; every chunk of rows once per panel, on pages that
// follow each other.
TEST_F(TablePages, AWideTableIsDrawnInPanels) {
  constexpr int kRows = 100, kColumns = 12;
  Object* doc = open_pdf("wide.pdf");
  ASSERT_NE(doc, nullptr);
  table(doc, kRows, kColumns, "_wide_cell_text");
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("wide.pdf");
  const int n = pages("wide.pdf");
  ASSERT_GE(n, 2);
  std::vector<int> seen(kColumns + 1, 0);
  int panel_pages = 0;
  for (int page = 1; page <= n; ++page) {
    const std::string text = page_text("wide.pdf", page);
    EXPECT_NE(text.find("Head1_wide_cell_text"), std::string::npos) << "the identifier column's head, page " << page;
    bool last_column = text.find("c" + std::to_string(kColumns) + "_wide") != std::string::npos;
    bool second_column = text.find("c2_wide") != std::string::npos;
    EXPECT_FALSE(last_column && second_column) << "one panel a page, page " << page;
    panel_pages += last_column ? 1 : 0;
    for (int c = 1; c <= kColumns; ++c)
      for (int r = 1; r <= kRows; ++r)
        if (text.find("r" + std::to_string(r) + "c" + std::to_string(c) + "_wide") != std::string::npos) ++seen[c];
  }
  EXPECT_GT(panel_pages, 0);
  for (int c = 2; c <= kColumns; ++c) EXPECT_EQ(seen[c], kRows) << "column " << c << ": every row once";
}
}  // namespace

namespace {
// A row taller than a page: between two short rows, a cell of 2,500 words.
// It begins a page of its own and goes on over the pages after it, every
// word drawn once and in order; the row after it follows.
TEST_F(TablePages, ARowTallerThanAPageGoesOnOverThePagesItNeeds) {
  constexpr int kWords = 2500;
  Object* doc = open_pdf("tall.pdf");
  ASSERT_NE(doc, nullptr);
  std::string text;
  for (int k = 1; k <= kWords; ++k) text += "w" + std::to_string(k) + " ";
  ASSERT_EQ(::send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  ASSERT_EQ(row(doc, {"first", "short"}), 0) << log_;
  ASSERT_EQ(row(doc, {"second", text}), 0) << log_;
  ASSERT_EQ(row(doc, {"third", "short"}), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("tall.pdf");
  const int n = pages("tall.pdf");
  ASSERT_GT(n, 2) << "the long cell takes pages";
  int next = 1;
  bool third = false;
  for (int page = 1; page <= n; ++page) {
    const std::string got = page_text("tall.pdf", page);
    size_t at = 0;
    for (size_t found; (found = find_word(got, "w" + std::to_string(next), at)) != std::string::npos; ++next)
      at = found;
    if (find_word(got, "third") != std::string::npos) third = next == kWords + 1;
  }
  EXPECT_EQ(next, kWords + 1) << "every word of the tall cell once, in order";
  EXPECT_TRUE(third) << "the row after it follows it";
}
}  // namespace

namespace {
// A table of rows each about two fifths of a page tall (long texts wrapped in
// their columns), after paragraphs that fill a third of the page: its head
// and first row would fit there, its second would not. The table begins on
// the next page, its head never without two rows under it.
TEST_F(TablePages, AHeadGoesWithItsFirstTwoRows) {
  Object* probe = open_pdf("probe.pdf");
  ASSERT_NE(probe, nullptr);
  for (int k = 1; k <= 200; ++k) {
    ASSERT_EQ(::send(probe, sel::paragraph_start, item_text(attr::cell_text, "p" + std::to_string(k))), 0);
    ASSERT_EQ(::send(probe, sel::paragraph_end), 0);
  }
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  const std::string first = page_text("probe.pdf", 1);
  int held = 0;  // the lines a page holds
  while (find_word(first, "p" + std::to_string(held + 1)) != std::string::npos) ++held;
  ASSERT_GT(held, 10);
  Object* doc = open_pdf("head.pdf");
  ASSERT_NE(doc, nullptr);
  for (int k = 1; k <= held / 3; ++k) {
    ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "p" + std::to_string(k))), 0);
    ASSERT_EQ(::send(doc, sel::paragraph_end), 0);
  }
  // About 2 * held / 5 lines of text in each cell.
  std::string words;
  for (int k = 0; k < held * 3; ++k) words += " word";
  ASSERT_EQ(::send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_start), 0);
  ASSERT_EQ(row(doc, {"Head1", "Head2"}), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_end), 0);
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  for (int r = 1; r <= 3; ++r)
    ASSERT_EQ(row(doc, {"r" + std::to_string(r) + "c1" + words, "r" + std::to_string(r) + "c2" + words}), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  close();
  check_pdf("head.pdf");
  const std::string page1 = page_text("head.pdf", 1);
  EXPECT_NE(find_word(page1, "p1"), std::string::npos);
  EXPECT_EQ(find_word(page1, "Head1"), std::string::npos) << "the head waits for the next page:\n" << page1;
  const std::string page2 = page_text("head.pdf", 2);
  EXPECT_LT(find_word(page2, "Head1"), find_word(page2, "r1c1"));
  EXPECT_NE(find_word(page2, "r2c1"), std::string::npos) << page2;
}
}  // namespace

namespace {
// The panels of a short wide table all fit on the page: they stand one
// below the other there, and what follows goes below the last.
TEST_F(TablePages, PanelsThatFitStandOneBelowTheOther) {
  Object* doc = open_pdf("stacked.pdf");
  ASSERT_NE(doc, nullptr);
  table(doc, 3, 12, "_wide_cell_text");
  ASSERT_EQ(::send(doc, sel::paragraph_start, item_text(attr::cell_text, "Below")), 0) << log_;
  ASSERT_EQ(::send(doc, sel::paragraph_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("stacked.pdf");
  ASSERT_EQ(pages("stacked.pdf"), 1);
  const std::string text = page_text("stacked.pdf", 1);
  size_t at = 0;
  for (const char* word : {"Head2_wide", "r3c2_wide", "Head6_wide", "r3c6_wide", "Head12_wide", "r3c12_wide", "Below"}) {
    at = text.find(word, at);
    ASSERT_NE(at, std::string::npos) << word << " in its place:\n" << text;
  }
}
}  // namespace

namespace {
// A row taller than a page in a table of panels: a cell of 1,500 words in a
// column of the first panel and one in a column of the last. Each panel's
// part of the row goes on over the pages it needs, every word of both cells
// once and in order; the row after it follows in every panel.
TEST_F(TablePages, ATallRowInPanelsLosesNoText) {
  constexpr int kWords = 1500, kColumns = 12;
  Object* doc = open_pdf("tallpanels.pdf");
  ASSERT_NE(doc, nullptr);
  std::string first, last;
  for (int k = 1; k <= kWords; ++k) {
    first += "a" + std::to_string(k) + " ";
    last += "z" + std::to_string(k) + " ";
  }
  auto cells = [&](const std::string& name, const std::string& two, const std::string& twelve) {
    std::vector<std::string> row_cells;
    for (int c = 1; c <= kColumns; ++c)
      row_cells.push_back(c == 2 && !two.empty() ? two : c == kColumns && !twelve.empty() ? twelve
                                                                                          : name + std::to_string(c) + "_wide_cell");
    return row_cells;
  };
  ASSERT_EQ(::send(doc, sel::table_start), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  ASSERT_EQ(row(doc, cells("before", "", "")), 0) << log_;
  ASSERT_EQ(row(doc, cells("tall", first, last)), 0) << log_;
  ASSERT_EQ(row(doc, cells("after", "", "")), 0) << log_;
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("tallpanels.pdf");
  const int n = pages("tallpanels.pdf");
  int next_a = 1, next_z = 1, after = 0;
  for (int page = 1; page <= n; ++page) {
    const std::string got = page_text("tallpanels.pdf", page);
    size_t at = 0;
    for (size_t found; (found = find_word(got, "a" + std::to_string(next_a), at)) != std::string::npos; ++next_a)
      at = found;
    at = 0;
    for (size_t found; (found = find_word(got, "z" + std::to_string(next_z), at)) != std::string::npos; ++next_z)
      at = found;
    for (int c = 1; c <= kColumns; ++c)
      if (got.find("after" + std::to_string(c) + "_wide") != std::string::npos) after |= 1 << c;
  }
  EXPECT_EQ(next_a, kWords + 1) << "every word of the first panel's tall cell once, in order";
  EXPECT_EQ(next_z, kWords + 1) << "every word of the last panel's tall cell once, in order";
  EXPECT_EQ(after, ((1 << (kColumns + 1)) - 1) & ~1) << "the row after it, every column of it";
}
}  // namespace

namespace {
// Wrapped rows: a table too wide for the page whose rows are each printed as
// a stack of lines, one per panel. Every cell once; a row's last column comes
// before the next row's second; a page holds the head's stack at its top.
TEST_F(TablePages, WrappedRowsStackTheirPanels) {
  constexpr int kRows = 60, kColumns = 12;
  Object* doc = open_pdf("wrapped.pdf");
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(::send(doc, sel::table_start, item_i32(attr::table_flags, 0x80)), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_start), 0);
  std::vector<std::string> head;
  for (int c = 1; c <= kColumns; ++c) head.push_back("Head" + std::to_string(c) + "_wide_cell_text");
  ASSERT_EQ(row(doc, head), 0) << log_;
  ASSERT_EQ(::send(doc, sel::head_end), 0);
  ASSERT_EQ(::send(doc, sel::body_start), 0);
  for (int r = 1; r <= kRows; ++r) {
    std::vector<std::string> cells;
    for (int c = 1; c <= kColumns; ++c)
      cells.push_back("r" + std::to_string(r) + "c" + std::to_string(c) + "_wide_cell_text");
    ASSERT_EQ(row(doc, cells), 0) << log_;
  }
  ASSERT_EQ(::send(doc, sel::body_end), 0);
  ASSERT_EQ(::send(doc, sel::table_end), 0) << log_;
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf("wrapped.pdf");
  const int n = pages("wrapped.pdf");
  std::vector<int> seen(kColumns + 1, 0);
  for (int page = 1; page <= n; ++page) {
    const std::string text = page_text("wrapped.pdf", page);
    EXPECT_NE(text.find("Head12_wide"), std::string::npos) << "the head's last panel, page " << page;
    for (int r = 1; r <= kRows; ++r) {
      const std::string k = "r" + std::to_string(r) + "c";
      const size_t last = text.find(k + std::to_string(kColumns) + "_wide");
      const size_t next = text.find("r" + std::to_string(r + 1) + "c2_wide");
      if (last != std::string::npos && next != std::string::npos) {
        EXPECT_LT(last, next) << "row " << r;
      }
      for (int c = 1; c <= kColumns; ++c) seen[c] += text.find(k + std::to_string(c) + "_wide") != std::string::npos;
    }
  }
  for (int c = 1; c <= kColumns; ++c) EXPECT_EQ(seen[c], kRows) << "column " << c << ": every row once";
}
}  // namespace

namespace {
// A caption of the table to come, by its letter; `keep` 2 is a note for the
// pages the table goes on from.
void caption(Object* doc, const char* letter, const std::string& text, int32_t keep) {
  ASSERT_EQ(::send(doc, sel::format_caption, item_text(attr::caption_position, letter), item_text(attr::cell_text, text),
                   item_i32(attr::caption_option, keep)),
            0);
}

struct CaptionCase {
  const char* name;
  int rows, columns;
  const char* fill;
  int32_t note_keep;  // 2: the note stands on the pages the table goes on from only
};

// The table's title stands above its head where it begins and on every page
// it goes on to (every panel's); its bottom note at the bottom of its pages,
// below its rows; after the table neither comes again.
class TableCaptions : public TablePages, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(TableCaptions, ComeWithTheTableOnItsPagesAndNotAfter) {
  const CaptionCase& c = GetParam();
  const std::string file = std::string(c.name) + ".pdf";
  Object* doc = open_pdf(file);
  ASSERT_NE(doc, nullptr);
  paragraph(doc, "Before the table");
  caption(doc, "T", "Tabletitle", 1);
  caption(doc, "B", "Tablenote", c.note_keep);
  table(doc, c.rows, c.columns, c.fill);
  for (int k = 1; k <= 90; ++k) paragraph(doc, "After" + std::to_string(k));
  close();
  if (!readers()) GTEST_SKIP() << "qpdf or poppler-utils missing";
  check_pdf(file);
  const int n = pages(file);
  const std::string last_row = "r" + std::to_string(c.rows) + "c1";
  int last = 0;
  for (int page = 1; page <= n; ++page)
    if (find_word(page_text(file, page), last_row) != std::string::npos) last = page;
  ASSERT_GT(last, 0);
  ASSERT_LT(last, n) << "the paragraphs after the table reach a page of their own";
  for (int page = 1; page <= n; ++page) {
    SCOPED_TRACE(page);
    const std::string text = page_text(file, page);
    const size_t title = text.find("Tabletitle"), note = text.find("Tablenote"), head = text.find("Head1");
    if (page > last) {
      EXPECT_EQ(title, std::string::npos) << "no title after the table";
      EXPECT_EQ(note, std::string::npos) << "no note after the table";
      continue;
    }
    ASSERT_NE(head, std::string::npos);
    EXPECT_LT(title, head) << "the title above the head";
    if (page == 1) {
      EXPECT_LT(text.find("Before the table"), title);
    }
    const bool note_wanted = page < last || c.note_keep != 2;
    EXPECT_EQ(note != std::string::npos, note_wanted) << text;
    if (note_wanted && note != std::string::npos) {
      EXPECT_GT(note, text.rfind("c1")) << "the note below the rows";
      if (page == last) {
        EXPECT_GT(note, find_word(text, last_row));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, TableCaptions,
                         ::testing::Values(CaptionCase{"small", 2, 2, "", 1}, CaptionCase{"long", 250, 3, "", 2},
                                           CaptionCase{"long_kept_note", 250, 3, "", 1},
                                           CaptionCase{"panels", 100, 12, "_wide_cell_text", 2}),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
