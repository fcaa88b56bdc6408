// The extended page on the capture device: an object that fits on no page —
// not even on the page begun for it, because the page's titles leave too
// little room — goes on the page's extension, a sheet labelled with the same
// page number; a region with nowhere to go on continues on the next sheet,
// once reported, instead of drawing over what it drew; and what is drawn
// past the sheet's edge is warned about, naming the output.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "destinations/generic/include/engine/minipages.h"
#include "destinations/printer/document/extended_page.h"
#include "destinations/printer/pages/placement.h"
#include "printer_fixture.h"

#include "host/core/narrowing.h"

namespace {
using printer_test::PlainPagesTest;

class ExtendedPage : public PlainPagesTest {
 protected:

  Status paragraph(std::string_view text, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_text(attr::cell_text, text));
    Status s = wobmth(doc_, nullptr, sel::paragraph_start, size32(extra.size()), extra.data());
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }
  // `n` lines "<stem>1" … "<stem>n", broken by the engine's line break.
  static std::string lines(std::string_view stem, int n) {
    std::string text;
    for (int k = 1; k <= n; ++k) text += (k > 1 ? "\x03n" : "") + std::string(stem) + std::to_string(k);
    return text;
  }
  int32_t lines_per_page() const { return g_->printable_height / std::max(1, pso_line_height(doc_)); }
  int page_of(std::string_view word) const {
    for (const auto& [page, texts] : pages())
      for (const DrawOp& o : texts)
        if (o.text == word) return page;
    return 0;
  }
};

TEST_F(ExtendedPage, AnObjectTheTitlesLeaveNoRoomForGoesOnTheExtension) {
  const int32_t n = lines_per_page();
  ASSERT_GT(n, 30) << "a page of at least 30 lines";
  // Page 1 is begun before the title, so it has none; every later page does,
  // leaving three lines for the six of the paragraph.
  ASSERT_EQ(paragraph("First"), 0) << log_;
  ASSERT_EQ(wobmth(doc_, nullptr, sel::format_caption, 2,
                   std::vector<AttributeItem>{item_text(attr::caption_position, "T"),
                                              item_text(attr::cell_text, lines("T", n - 3))}
                       .data()),
            0)
      << log_;
  for (int k = 0; k < n - 3; ++k) ASSERT_EQ(paragraph("Filler"), 0) << log_;
  ASSERT_EQ(paragraph(lines("P", 6)), 0) << log_;
  ASSERT_EQ(paragraph("After"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_EQ(page_of("T1"), 2) << "the title stands on the page begun for the paragraph";
  EXPECT_EQ(page_of("P1"), 3) << "the paragraph goes on the extension of page 2";
  EXPECT_EQ(page_of("P6"), 3);
  EXPECT_EQ(page_of("After"), 3) << "what follows comes after it";
  ASSERT_TRUE(by_page.count(3));
  const auto& extension = by_page.at(3);
  ASSERT_FALSE(extension.empty());
  EXPECT_EQ(extension.front().text, "2") << "labelled with the number of the page it extends";
  for (const DrawOp& o : extension) EXPECT_NE(o.text, "T1") << "the extension repeats no title";
  for (const auto& [page, texts] : by_page)
    for (const DrawOp& o : texts) EXPECT_LE(o.a[1], g_->margins[1] + g_->printable_height) << o.text;
  EXPECT_EQ(count_in_log("taller than its page"), 0) << log_;
}

TEST_F(ExtendedPage, ASecondCallBeforeAnyObjectReturnsAtOnce) {
  ASSERT_EQ(paragraph("Alpha"), 0) << log_;
  ASSERT_EQ(pso_place(doc_, nullptr, 0), 0);
  ASSERT_EQ(pso_extended_page(doc_), 0) << log_;
  ASSERT_EQ(pso_extended_page(doc_), 0) << log_;
  ASSERT_EQ(paragraph("Beta"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_EQ(by_page.size(), 2u) << "one extension";
  ASSERT_EQ(by_page.at(2).size(), 2u);
  EXPECT_EQ(by_page.at(2)[0].text, "1");
  EXPECT_EQ(by_page.at(2)[1].text, "Beta");
  EXPECT_LT(by_page.at(2)[0].a[1], by_page.at(2)[1].a[1]);
}

// A region above the page with no next region: reported once, and the lines
// that do not fit go on at its top on the next sheet, never over the lines
// it already drew.
TEST_F(ExtendedPage, ARegionWithNoNextRegionGoesOnOnTheNextSheet) {
  ASSERT_EQ(paragraph("Page text"), 0) << log_;
  ASSERT_EQ(pso_place(doc_, nullptr, 0), 0);
  const int32_t line = pso_line_height(doc_);
  ASSERT_EQ(push_minipage(g_, doc_, 0, kMinipageParent, 4 * line, g_->printable_width / 2, 10 * line, nullptr), 0);
  PsoLevel& region = pso_doc(doc_)->levels[g_->minipage_depth];
  region = PsoLevel{};
  region.background = region.border_colour = -1;
  for (int k = 1; k <= 25; ++k) ASSERT_EQ(paragraph("R" + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::flush), 0) << log_;
  ASSERT_EQ(pop_minipage(g_, doc_, mpflag::release), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_EQ(count_in_log("has no next region"), 1) << log_;
  EXPECT_NE(log_.find("unused.ps"), std::string::npos) << "the message names the output: " << log_;
  const auto by_page = pages();
  EXPECT_EQ(page_of("Page text"), 1);
  EXPECT_EQ(page_of("R1"), 1);
  EXPECT_GT(page_of("R25"), 1) << "the rest went on on another sheet";
  for (const auto& [page, texts] : by_page) {
    std::map<int32_t, std::string> at;
    for (const DrawOp& o : texts) {
      if (o.text[0] != 'R') continue;
      EXPECT_TRUE(at.emplace(o.a[1], o.text).second) << o.text << " over " << at[o.a[1]] << " on page " << page;
      EXPECT_LE(o.a[1], g_->margins[1] + 14 * line) << o.text << " within the region";
    }
  }
  int drawn = 0;
  for (int k = 1; k <= 25; ++k) drawn += page_of("R" + std::to_string(k)) > 0;
  EXPECT_EQ(drawn, 25) << "every line is drawn";
}

// A footnote taller than the page cannot be split: it is drawn, past the
// sheet's top, and the log says so once, naming the output.
TEST_F(ExtendedPage, WhatReachesPastTheSheetIsWarnedAbout) {
  ASSERT_EQ(paragraph("Body"), 0) << log_;
  const int32_t n = lines_per_page();
  ASSERT_EQ(paragraph(lines("N", n + 20), {item_i32(attr::reverse_order, 1)}), 0) << log_;
  ASSERT_EQ(paragraph(lines("M", n + 20), {item_i32(attr::reverse_order, 1)}), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  EXPECT_EQ(count_in_log("taller than its page"), 1) << log_;
  EXPECT_NE(log_.find("unused.ps"), std::string::npos) << log_;
}

// The page's first object keeps with what follows by the weight 1000, and
// what follows does not fit below it: it goes on the page's extension,
// labelled with the same number, instead of on a new page. Any other weight
// lets it go to the next page.
TEST_F(ExtendedPage, WhatTheFirstObjectKeepsWithByTheMostGoesOnTheExtension) {
  struct Case {
    int32_t weight;
    bool extension;
  };
  for (const Case k : {Case{1000, true}, Case{999, false}, Case{0, false}}) {
    SCOPED_TRACE(k.weight);
    host_draw_clear(capture_);
    ASSERT_EQ(paragraph(lines("A", 3), {item_i32(attr::keep_with, k.weight)}), 0) << log_;
    ASSERT_EQ(pso_place(doc_, nullptr, 0), 0) << log_;
    PsoLevel& l = pso_doc(doc_)->levels[g_->minipage_depth];
    const int32_t line = pso_line_height(doc_);
    l.usable_bottom = l.cursor + 3 * line;  // the footnotes leave three lines
    ASSERT_EQ(paragraph(lines("B", 6)), 0) << log_;
    ASSERT_EQ(paragraph("After"), 0) << log_;
    ASSERT_EQ(::send(doc_, sel::flush), 0) << log_;
    const int sheet = page_of("A1");
    ASSERT_GT(sheet, 0);
    EXPECT_EQ(page_of("B1"), sheet + 1);
    const auto by_page = pages();
    ASSERT_TRUE(by_page.count(sheet + 1));
    const bool labelled = by_page.at(sheet + 1).front().text != "B1";
    EXPECT_EQ(labelled, k.extension) << "the extension begins with its label";
    if (k.extension) {
      EXPECT_EQ(by_page.at(sheet + 1).front().text, "1") << "the number of the page it extends";
    }
    ASSERT_EQ(::send(doc_, sel::start_page), 0) << log_;
  }
}
}  // namespace
