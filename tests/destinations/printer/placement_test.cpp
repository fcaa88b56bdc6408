// The printer's placement on the capture device: paragraphs fill a page and
// go on on the next with nothing below the body's bottom; objects that keep
// with what follows go along to the next page; space is carried, not added
// up, and dropped at the top of a page; a paragraph longer than a page goes
// on over the pages it needs; footnotes stand at the bottom; every page has
// its number and the date.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "destinations/generic/include/tables/tcell_data.h"
#include "destinations/printer/pages/placement.h"
#include "destinations/printer/tables/tcell.h"
#include "host/core/narrowing.h"
#include "host/graphics/device_driver.h"
#include "host/graphics/draw_device.h"
#include "host/core/options.h"
#include "printer_fixture.h"

namespace {
using printer_test::CapturedPrinterTest;

class Placement : public CapturedPrinterTest {
 protected:
  void SetUp() override {
    CapturedPrinterTest::SetUp();
    ASSERT_EQ(::send(doc_, sel::doc_start, item_text(attr::style, "Body")), 0) << log_;
  }

  Status paragraph(std::string_view text, std::vector<AttributeItem> extra = {}) {
    extra.push_back(item_text(attr::cell_text, text));
    Status s = wobmth(doc_, nullptr, sel::paragraph_start, size32(extra.size()), extra.data());
    return failed(s) ? s : ::send(doc_, sel::paragraph_end);
  }

  int flushes() const {
    int n = 0;
    for (const DrawOp& o : ops()) n += o.op == drawop::flush;
    return n;
  }
  int32_t body_bottom() const { return g_->margins[1] + g_->printable_height; }
};

TEST_F(Placement, ParagraphsFillPagesAndGoOnOnTheNext) {
  for (int k = 1; k <= 300; ++k) ASSERT_EQ(paragraph("Paragraph number " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_GT(flushes(), 3) << "300 lines take several pages";
  EXPECT_EQ(static_cast<int>(by_page.size()), flushes()) << "every page ended holds words";
  int next = 1;
  for (const auto& [page, texts] : by_page) {
    for (const DrawOp& o : texts) {
      EXPECT_LE(o.a[1], body_bottom()) << "page " << page << ": " << o.text;
      const std::string prefix = "Paragraph number ";
      if (o.text.rfind(prefix, 0) != 0) continue;
      EXPECT_EQ(o.text, prefix + std::to_string(next)) << "in order, each once";
      ++next;
    }
  }
  EXPECT_EQ(next, 301);
}

TEST_F(Placement, EveryPageHasItsNumberAndTheFakeDate) {
  ASSERT_EQ(host_option_set("DEBUG", "pso_fake_date"), 0);
  for (int k = 1; k <= 120; ++k) ASSERT_EQ(paragraph("Line " + std::to_string(k)), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_GE(by_page.size(), 2u);
  for (const auto& [page, texts] : by_page) {
    std::set<std::string> words;
    for (const DrawOp& o : texts) words.insert(o.text);
    EXPECT_TRUE(words.count(std::to_string(page))) << "page " << page;
    EXPECT_TRUE(words.count("1:00pm Saturday, August 3, 1985")) << "page " << page;
  }
}

TEST_F(Placement, NumberAndDateOffLeaveThemOut) {
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  ASSERT_EQ(paragraph("Alone"), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto by_page = pages();
  ASSERT_EQ(by_page.size(), 1u);
  ASSERT_EQ(by_page.begin()->second.size(), 1u);
  EXPECT_EQ(by_page.begin()->second[0].text, "Alone");
  host_options_reset();
}

// A top margin without room for the page number: it stands on the line of
// the page's first paragraph when it does not overlap it, else on a line of
// its own above it; either way it is drawn once a page.
TEST_F(Placement, ThePageNumberStandsBesideTheFirstLineWhenItHasRoom) {
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  g_->margins[1] = 0;
  ASSERT_EQ(::send(doc_, sel::start_page), 0) << log_;
  ASSERT_EQ(paragraph("Short"), 0) << log_;
  ASSERT_EQ(paragraph("Second"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::start_page), 0) << log_;
  std::string words;
  for (int k = 0; k < 60; ++k) words += "wide ";
  ASSERT_EQ(paragraph(words), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::map<int, std::map<std::string, int32_t>> baseline;  // by page, first time seen
  std::map<int, int> numbers;
  for (const auto& [page, texts] : pages())
    for (const DrawOp& o : texts) {
      baseline[page].emplace(o.text.substr(0, o.text.find(' ')), o.a[1]);
      numbers[page] += o.text == "1" || o.text == "2";
    }
  for (const auto& [page, n] : numbers) EXPECT_EQ(n, 1) << "one number on page " << page;
  int beside = 0, above = 0;
  for (auto& [page, seen] : baseline) {
    const std::string number = seen.count("1") ? "1" : "2";
    ASSERT_TRUE(seen.count(number)) << "page " << page;
    if (seen.count("Short")) {
      EXPECT_EQ(seen[number], seen["Short"]) << "on the short line";
      EXPECT_LT(seen["Short"], seen["Second"]);
      ++beside;
    }
    if (seen.count("wide")) {
      EXPECT_LT(seen[number], seen["wide"]) << "above the full line";
      EXPECT_GE(seen[number], 0) << "inside the sheet";
      ++above;
    }
  }
  EXPECT_EQ(beside, 1);
  EXPECT_EQ(above, 1);
  host_options_reset();
}

TEST_F(Placement, ObjectsThatKeepWithTheNextGoAlongToTheNextPage) {
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  // Fill the page to a few lines from its bottom, then a heading that keeps
  // with the paragraph after it: when that paragraph does not fit, the
  // heading moves too.
  const int32_t line = pso_line_height(doc_);
  const int32_t lines = g_->printable_height / std::max(1, line);
  for (int k = 0; k < lines - 1; ++k) ASSERT_EQ(paragraph("Filler " + std::to_string(k)), 0);
  ASSERT_EQ(paragraph("Heading", {item_i32(attr::keep_with, 3)}), 0);
  std::string tall;
  for (int k = 0; k < 60; ++k) tall += "word" + std::to_string(k) + " ";
  ASSERT_EQ(paragraph(tall.substr(0, 120)), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  int heading_page = 0, next_page = 0;
  for (const auto& [page, texts] : pages())
    for (const DrawOp& o : texts) {
      if (o.text == "Heading") heading_page = page;
      if (o.text.rfind("word0", 0) == 0) next_page = page;
    }
  EXPECT_GT(heading_page, 1) << "the heading left its page";
  EXPECT_EQ(heading_page, next_page);
  host_options_reset();
}

TEST_F(Placement, SpaceIsCarriedNotAddedAndDroppedAtThePageTop) {
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  ASSERT_EQ(paragraph("First"), 0);
  ASSERT_EQ(::send(doc_, sel::vspace, item_double(attr::extra_lines, 0.5), item_i32(attr::vspace_kind, 0)), 0);
  ASSERT_EQ(::send(doc_, sel::vspace, item_double(attr::extra_lines, 1.5)), 0);
  ASSERT_EQ(::send(doc_, sel::vspace, item_double(attr::extra_lines, 3.0)), 0) << "ignored: the space is settled";
  EXPECT_DOUBLE_EQ(pso_doc(doc_)->levels[0].carried_space, 1.5);
  ASSERT_EQ(paragraph("Second"), 0);
  ASSERT_EQ(paragraph("Third"), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  const auto texts = pages().at(1);
  ASSERT_EQ(texts.size(), 3u);
  // The space takes the place of the leading between the lines: 1.5 lines
  // less at most a quarter line more than the plain step (2.0 or 3.0 would be more).
  const int32_t line = pso_line_height(doc_);
  const int32_t extra = (texts[1].a[1] - texts[0].a[1]) - (texts[2].a[1] - texts[1].a[1]);
  EXPECT_LE(extra, static_cast<int32_t>(1.5 * line + 0.5));
  EXPECT_GT(extra, static_cast<int32_t>(1.5 * line + 0.5) - line / 4);
  host_options_reset();
}

TEST_F(Placement, AParagraphLongerThanAPageGoesOnOverThePagesItNeeds) {
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  std::string text;
  for (int k = 0; k < 3000; ++k) text += "w" + std::to_string(k) + " ";
  ASSERT_EQ(paragraph("Before"), 0);
  ASSERT_EQ(paragraph(text), 0) << log_;
  ASSERT_EQ(paragraph("After"), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::string drawn;
  int last_page = 0;
  for (const auto& [page, texts] : pages())
    for (const DrawOp& o : texts) {
      EXPECT_LE(o.a[1], body_bottom()) << "page " << page;
      if (o.text != "Before" && o.text != "After") drawn += o.text + " ";
      if (o.text == "After") last_page = page;
    }
  EXPECT_GT(last_page, 2);
  EXPECT_NE(drawn.find("w0 w1 "), std::string::npos);
  EXPECT_NE(drawn.find("w2999"), std::string::npos) << "its last word is drawn";
  host_options_reset();
}

TEST_F(Placement, FootnotesStandAtTheBottom) {
  ASSERT_EQ(host_option_set("NONUMBER", ""), 0);
  ASSERT_EQ(host_option_set("NODATE", ""), 0);
  ASSERT_EQ(paragraph("Body text"), 0);
  // The footnote lines come last first and are anchored to the bottom.
  ASSERT_EQ(paragraph("Note two", {item_i32(attr::reverse_order, 1)}), 0);
  ASSERT_EQ(paragraph("Note one", {item_i32(attr::reverse_order, 1)}), 0);
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  std::map<std::string, int32_t> y;
  const auto by_page = pages();
  for (const DrawOp& o : by_page.at(1)) y[o.text] = o.a[1];
  ASSERT_EQ(y.size(), 3u);
  EXPECT_LT(y["Body text"], y["Note one"]);
  EXPECT_LT(y["Note one"], y["Note two"]);
  EXPECT_GT(y["Note two"], body_bottom() - 2 * pso_line_height(doc_));
  host_options_reset();
}
}  // namespace

namespace {
// A named destination where the next object goes: nine pieces of pdfmark
// text in pdfmark output (the name escaped), the record itself for a device
// that writes PDF, and a failing device call is the event's failure.
TEST_F(Placement, ADocumentReferenceIsADestinationMark) {
  g_->flags = (g_->flags | psoopt::pdf_marks) & ~0x4;
  ASSERT_EQ(paragraph("Before"), 0);
  host_draw_clear(capture_);
  ASSERT_EQ(::send(doc_, sel::document_ref, item_text(0, "Sales (1)")), 0) << log_;
  std::vector<std::string> raw;
  for (const DrawOp& o : ops())
    if (o.op == drawop::text && o.raw) raw.push_back(o.text);
  ASSERT_EQ(raw.size(), 9u);
  EXPECT_EQ(raw.front(), "[");
  EXPECT_EQ(raw.back(), "/DEST pdfmark");
  std::string all;
  for (const std::string& r : raw) all += r + " ";
  EXPECT_NE(all.find("/Dest (Sales \\(1\\)) cvn /View [ /XYZ "), std::string::npos) << all;
  g_->flags |= 0x4;
  host_draw_clear(capture_);
  ASSERT_EQ(::send(doc_, sel::document_ref, item_text(0, "Sales")), 0);
  ASSERT_EQ(ops().size(), 1u);
  EXPECT_EQ(ops()[0].op, drawop::mark);
}

// The device refusing the mark is the event's failure (and the document's):
// the reference is not taken for written.
TEST_F(Placement, ADocumentReferenceTheDeviceRefusesFailsTheEvent) {
  g_->flags = (g_->flags | psoopt::pdf_marks) & ~0x4;
  ASSERT_EQ(paragraph("Before"), 0);
  capture_->driver.text = [](PrinterDevice*, int32_t, int32_t, const char*, int32_t) -> Status {
    return gdev::unsupported;
  };
  EXPECT_TRUE(failed(::send(doc_, sel::document_ref, item_text(0, "Sales")))) << log_;
}
}  // namespace

namespace {
// The engine's marks: a line break is exactly byte 3 and "n", in the answer
// of get_split and in the paragraph break_line is sent to.
TEST_F(Placement, LineBreaksAndHardSpacesAreTheEnginesMarks) {
  AttributeItem answer = item_text(0, "");
  ASSERT_EQ(::send(doc_, sel::get_split, answer), 0);
  EXPECT_EQ(answer.text_view(), std::string_view("\x03n", 2));
  ASSERT_EQ(::send(doc_, sel::get_space, answer), 0);
  EXPECT_EQ(answer.text_view(), std::string_view("\x03_", 2));
  ASSERT_EQ(::send(doc_, sel::paragraph_start, item_text(attr::cell_text, "ab")), 0);
  ASSERT_EQ(::send(doc_, sel::break_line), 0);
  ASSERT_EQ(::send(doc_, sel::href, item_text(0, "Go"), item_text(0, "http://x.org/A"),
                   item_text(attr::transfer, "Part")),
            0);
  const GenString& text = gencell_data(pso_doc(doc_)->paragraph)->text;
  EXPECT_EQ(std::string(text.text, text.length), std::string("ab\x03n\x03S={url='http://x.org/A#Part'}Go\x03S={}"));
  ASSERT_EQ(::send(doc_, sel::paragraph_end), 0);
}

// A quote in a link's target or fragment is doubled: "'}" in it ends neither
// the quoted target nor the link's style.
TEST_F(Placement, ALinkTargetKeepsItsQuotes) {
  ASSERT_EQ(::send(doc_, sel::paragraph_start, item_text(attr::cell_text, "")), 0);
  ASSERT_EQ(::send(doc_, sel::href, item_text(0, "Go"), item_text(0, "a'}b"), item_text(attr::transfer, "c'd")), 0);
  const GenString& text = gencell_data(pso_doc(doc_)->paragraph)->text;
  EXPECT_EQ(std::string(text.text, text.length), std::string("\x03S={url='a''}b#c''d'}Go\x03S={}"));
  ASSERT_EQ(::send(doc_, sel::paragraph_end), 0);
}
}  // namespace

namespace {
// A horizontal rule goes between the paragraphs around it, across the body,
// thinner than a line (the style counts its thickness in pixels).
TEST_F(Placement, ARuleLineStandsBetweenItsParagraphs) {
  ASSERT_EQ(paragraph("Above"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::line, item_i32(attr::node_size, g_->res_y / 100)), 0) << log_;
  ASSERT_EQ(paragraph("Below"), 0) << log_;
  ASSERT_EQ(::send(doc_, sel::doc_end), 0) << log_;
  int32_t above = -1, below = -1;
  std::vector<DrawOp> rules;
  for (const DrawOp& o : ops()) {
    if (o.op == drawop::text && o.text == "Above") above = o.a[1];
    if (o.op == drawop::text && o.text == "Below") below = o.a[1];
    if (o.op == drawop::rect) rules.push_back(o);
  }
  ASSERT_EQ(rules.size(), 1u) << log_;
  EXPECT_GT(rules[0].a[1], above);
  EXPECT_LT(rules[0].a[3], below);
  EXPECT_GE(rules[0].a[2] - rules[0].a[0], g_->printable_width * 9 / 10) << "across the body";
  EXPECT_LE(rules[0].a[2] - rules[0].a[0], g_->printable_width);
  EXPECT_GE(rules[0].a[0], g_->margins[0]);
  EXPECT_GT(rules[0].a[3] - rules[0].a[1], 0);
  EXPECT_LT(rules[0].a[3] - rules[0].a[1], pso_line_height(doc_) / 4);
}
}  // namespace
